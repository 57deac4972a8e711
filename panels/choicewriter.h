#pragma once

// Where the choice controls send what the user picked: the parameter model
// in the program. A test can put its own writer in its place to see exactly
// which write a choice makes.
class ChoiceWriter
{
public:
    virtual ~ChoiceWriter() = default;

    virtual void setSpeakerType(int channel, int type, int aux);
    virtual void setBandQ(int band, double q);
    virtual void setBandEnable(int band, double value);

    // The installed writer, or the one that writes to the parameter model.
    static ChoiceWriter *current();
    // Installs a writer (not owned); nullptr goes back to the model.
    static void install(ChoiceWriter *writer);
};
