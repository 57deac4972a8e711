/*
 * Looks up a unit's 32-bit model id in fixed tables: the id's top byte picks a family row that
 * gives the input and output counts, the whole id picks a display name, and a short list marks
 * which ids are served. Each lookup is a linear scan, and the functions share no state beyond
 * these constant tables.
 */
#include "unitdata/unitfamilies.h"

namespace {

// One family; its index in kFamilies is the family number that the other functions take.
struct FamilyRow
{
    quint32 topByte;
    int inputs;
    int outputs;
};

// Indexed by family.
constexpr FamilyRow kFamilies[UnitFamilies::kFamilyCount] = {
    {0x46, 4, 6},
    {0x68, 6, 8},
    {0x6A, 6, 10},
    {0x8A, 8, 10},
    {0x6C, 6, 12},
    {0x8C, 8, 12},
};

struct ModelRow
{
    quint32 id;
    const char *name;
};

constexpr ModelRow kModelNames[] = {
    {0x22EDA101, "KESTRIN-A"},
    {0x4600A101, "KESTRIN-B"},
    {0x6800A001, "KESTRIN-C"},
    {0x6800A002, "KESTRIN-D"},
    {0x6800A102, "KESTRIN-E"},
    {0x6800A103, "KESTRIN-F"},
    {0x6800AA01, "KESTRIN-G"},
    {0x6800AB01, "KESTRIN-H"},
    {0x6800AB02, "KESTRIN-J"},
    {0x68EDAB01, "KESTRIN-J"},
    {0x6A00A101, "KESTRIN-K"},
    {0x6C00A001, "KESTRIN-L"},
    {0x8CEDAB01, "KESTRIN-M"},
};
const char *const kUnknownModelName = "VANTOR";

// 0 stands for a unit whose identity has not been read yet.
constexpr quint32 kServedModels[] = {0, 0x6800AB01, 0x6800AB02, 0x68EDAB01, 0x8CEDAB01};

} // namespace

int UnitFamilies::familyOfModel(quint32 modelId)
{
    // For 0x6800AB01 the top byte is 0x68, which matches row 1: 6 inputs and 8 outputs.
    const quint32 top = modelId >> 24;
    for (int f = 0; f < kFamilyCount; ++f) {
        if (kFamilies[f].topByte == top)
            return f;
    }
    return kNoFamily;
}

int UnitFamilies::familyInputCount(int family)
{
    return family >= 0 && family < kFamilyCount ? kFamilies[family].inputs : 0;
}

int UnitFamilies::familyOutputCount(int family)
{
    return family >= 0 && family < kFamilyCount ? kFamilies[family].outputs : 0;
}

QString UnitFamilies::modelName(quint32 modelId)
{
    // The whole id must match here, not just its family byte.
    for (const ModelRow &row : kModelNames) {
        if (row.id == modelId)
            return QString::fromLatin1(row.name);
    }
    return QString::fromLatin1(kUnknownModelName);
}

bool UnitFamilies::isServedModel(quint32 modelId)
{
    for (quint32 id : kServedModels) {
        if (id == modelId)
            return true;
    }
    return false;
}
