<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Built in %1</source>
        <translation>构建于 %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>PC SW Version: %1</source>
        <translation>电脑软件版本：%1</translation>
    </message>
    <message>
        <source>MMM d yyyy</source>
        <extracomment>Format of the build date (QDate::toString), shown as &quot;May 26 2022&quot; in English.</extracomment>
        <translation>yyyy年M月d日</translation>
    </message>
    <message>
        <source>Corvinta Audio</source>
        <translation>Corvinta 音频</translation>
    </message>
</context>
<context>
    <name>AllCHSettingWidget</name>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>Main Volume</source>
        <translation>总音量</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>输出</translation>
    </message>
</context>
<context>
    <name>AutoDelayPanel</name>
    <message>
        <source>Not measured, delay left as it was: %1</source>
        <translation>未测量，延时保持不变：%1</translation>
    </message>
    <message>
        <source>AutoDelay</source>
        <translation>自动延时</translation>
    </message>
    <message>
        <source>reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Enter the measure distance(cm) for each <byte value="xd"/>
 speaker to the listener&apos;s position</source>
        <translation>请输入每个扬声器到聆听位置的测量距离（厘米）</translation>
    </message>
</context>
<context>
    <name>AutoTune</name>
    <message numerus="yes">
        <source>%n band(s)</source>
        <translation>
            <numerusform>%n 个频段</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AutoTuneBox</name>
    <message>
        <source>Align</source>
        <translation>对齐</translation>
    </message>
    <message>
        <source>Delays so that every driver arrives with the latest one, from the measured phase</source>
        <translation>根据测得的相位设置延时，使每个单元与最晚到达的单元同时到达</translation>
    </message>
    <message>
        <source>Junctions</source>
        <translation>分频衔接</translation>
    </message>
    <message>
        <source>For each crossover pair: polarity and a fine delay within 1 ms for the flattest sum; the crossover may move within 1/3 octave</source>
        <translation>每对分频单元：选择相位和 1 毫秒以内的微调延时，使总和最平直；分频点可在 1/3 倍频程内移动</translation>
    </message>
    <message>
        <source>EQ to the target</source>
        <translation>按目标均衡</translation>
    </message>
    <message>
        <source>The unit&apos;s bands fitted to the target, per channel and on each side&apos;s sum (31 bands, -18…+12 dB, Q 0.7…9)</source>
        <translation>用设备自身的频段拟合目标，先逐个通道，再按每侧的总和（31 个频段，-18…+12 dB，Q 0.7…9）</translation>
    </message>
    <message>
        <source>Car target</source>
        <translation>车内目标</translation>
    </message>
    <message>
        <source>Flat target</source>
        <translation>平直目标</translation>
    </message>
    <message>
        <source>Target file…</source>
        <translation>目标文件…</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>目标</translation>
    </message>
    <message>
        <source>The shape the tune follows. Car: +6 dB below 40 Hz down to 0 dB at 120 Hz, then -1 dB per octave above 1 kHz; it must cover 100 Hz to 10 kHz</source>
        <translation>调音所遵循的曲线。车内：40 Hz 以下 +6 dB，至 120 Hz 降到 0 dB，1 kHz 以上每倍频程 -1 dB；必须覆盖 100 Hz 至 10 kHz</translation>
    </message>
    <message>
        <source>Load Target</source>
        <translation>加载目标</translation>
    </message>
    <message>
        <source> dB</source>
        <translation> dB</translation>
    </message>
    <message>
        <source>Boost limit</source>
        <translation>提升上限</translation>
    </message>
    <message>
        <source>The largest boost the EQ may give, 0…12 dB</source>
        <translation>EQ 允许的最大提升，0…12 dB</translation>
    </message>
    <message>
        <source>Curve shown</source>
        <translation>显示的曲线</translation>
    </message>
    <message>
        <source>The sum of a side or one channel, before and after the tune</source>
        <translation>一侧的总和或单个通道，调音前后</translation>
    </message>
    <message>
        <source>Auto tune numbers</source>
        <translation>自动调音数据</translation>
    </message>
    <message>
        <source>Auto tune report</source>
        <translation>自动调音报告</translation>
    </message>
    <message>
        <source>What the tune sets, per channel, junction and side, and what it left alone</source>
        <translation>调音设置的内容（按通道、衔接和每侧），以及未改动的部分</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Apply the tune</source>
        <translation>应用调音</translation>
    </message>
    <message>
        <source>Keep a backup, then write the tune as one step (Undo takes it back)</source>
        <translation>先保留备份，再把调音作为一步写入（撤销可还原）</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Close without writing anything</source>
        <translation>关闭，不写入任何内容</translation>
    </message>
    <message>
        <source>Refused: %1</source>
        <translation>已拒绝：%1</translation>
    </message>
    <message>
        <source>Sum %1</source>
        <translation>总和 %1</translation>
    </message>
    <message>
        <source>RMS error to the target (100 Hz–10 kHz): %1 → %2 dB · worst junction dip: %3 → %4 dB</source>
        <translation>与目标的均方根误差（100 Hz–10 kHz）：%1 → %2 dB · 最深的衔接凹陷：%3 → %4 dB</translation>
    </message>
    <message>
        <source>Auto tune</source>
        <translation>自动调音</translation>
    </message>
</context>
<context>
    <name>AutoTuneCurves</name>
    <message>
        <source>Auto tune preview graph</source>
        <translation>自动调音预览图</translation>
    </message>
    <message>
        <source>Before (thin), after (bold) and the target (dashed), 20 Hz to 20 kHz</source>
        <translation>调音前（细线）、调音后（粗线）和目标（虚线），20 Hz 至 20 kHz</translation>
    </message>
</context>
<context>
    <name>BackupGuard</name>
    <message>
        <source>Backing up scene %1 ...</source>
        <translation>正在备份场景 %1 ...</translation>
    </message>
    <message>
        <source>scene %1 could not be read from the unit</source>
        <translation>无法从设备读取场景 %1</translation>
    </message>
    <message>
        <source>No backup could be kept of what this step replaces: %1</source>
        <translation>无法备份此操作将替换的内容：%1</translation>
    </message>
    <message>
        <source>Going on without a backup.</source>
        <translation>不备份继续。</translation>
    </message>
    <message>
        <source>Nothing was changed.</source>
        <translation>未做任何更改。</translation>
    </message>
    <message>
        <source>Nothing has been changed yet. Go on without a backup?</source>
        <translation>尚未做任何更改。不备份继续吗？</translation>
    </message>
    <message>
        <source>Go on without a backup</source>
        <translation>不备份继续</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
</context>
<context>
    <name>BackupStore</name>
    <message>
        <source>before factory reset</source>
        <translation>恢复出厂设置之前</translation>
    </message>
    <message>
        <source>before firmware upgrade</source>
        <translation>固件升级之前</translation>
    </message>
    <message>
        <source>before recalling a memory</source>
        <translation>调用储存之前</translation>
    </message>
    <message>
        <source>before remote firmware upgrade</source>
        <translation>远程固件升级之前</translation>
    </message>
    <message>
        <source>before scene import</source>
        <translation>导入场景之前</translation>
    </message>
    <message>
        <source>before importing all scenes</source>
        <translation>导入全部场景之前</translation>
    </message>
    <message>
        <source>before scene delete</source>
        <translation>删除场景之前</translation>
    </message>
    <message>
        <source>before Reset ALL</source>
        <translation>全部复位之前</translation>
    </message>
    <message>
        <source>before Reset All EQ</source>
        <translation>复位全部EQ之前</translation>
    </message>
    <message>
        <source>before sending offline edits</source>
        <translation>发送离线修改之前</translation>
    </message>
    <message>
        <source>before loading the unit&apos;s settings</source>
        <translation>加载设备设置之前</translation>
    </message>
    <message>
        <source>before filter import</source>
        <translation>导入滤波器之前</translation>
    </message>
    <message>
        <source>before restoring a backup</source>
        <translation>恢复备份之前</translation>
    </message>
    <message>
        <source>live settings</source>
        <translation>当前设置</translation>
    </message>
    <message>
        <source>scenes %1</source>
        <translation>场景 %1</translation>
    </message>
    <message>
        <source>%1 cannot be created</source>
        <translation>无法创建 %1</translation>
    </message>
    <message>
        <source>%1 cannot be renamed to %2</source>
        <translation>无法将 %1 重命名为 %2</translation>
    </message>
    <message>
        <source>not a backup</source>
        <translation>不是备份</translation>
    </message>
    <message>
        <source>its description is missing or unreadable</source>
        <translation>其说明文件缺失或无法读取</translation>
    </message>
    <message>
        <source>it names another model</source>
        <translation>其记录的型号不符</translation>
    </message>
    <message>
        <source>its time is unreadable</source>
        <translation>其时间无法读取</translation>
    </message>
    <message>
        <source>it names a slot that does not exist</source>
        <translation>其记录的场景位置不存在</translation>
    </message>
    <message>
        <source>%1 is not a whole parameter block</source>
        <translation>%1 不是完整的参数块</translation>
    </message>
    <message>
        <source>it holds nothing</source>
        <translation>其中没有内容</translation>
    </message>
    <message>
        <source>%1 exists already; nothing was copied</source>
        <translation>%1 已存在；未复制任何文件</translation>
    </message>
    <message>
        <source>%1 could not be written</source>
        <translation>无法写入 %1</translation>
    </message>
    <message>
        <source>before restoring a file</source>
        <translation>恢复文件之前</translation>
    </message>
    <message>
        <source>before automatic tune</source>
        <translation>自动调音之前</translation>
    </message>
</context>
<context>
    <name>BackupsBox</name>
    <message>
        <source>Backups</source>
        <translation>备份</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>原因</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>Holds</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>Differences from the unit</source>
        <translation>与设备的差异</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>导出…</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>damaged: %1</source>
        <translation>已损坏：%1</translation>
    </message>
    <message>
        <source>No unit is connected. Connect the unit and try again.</source>
        <translation>未连接设备。请连接设备后重试。</translation>
    </message>
    <message>
        <source>This backup was made of %1; the unit is %2. It is not restored.</source>
        <translation>此备份来自 %1，当前设备为 %2。不予恢复。</translation>
    </message>
    <message>
        <source>the unit&apos;s live settings</source>
        <translation>设备的当前设置</translation>
    </message>
    <message>
        <source>scene %1 in the unit&apos;s memory</source>
        <translation>设备存储中的场景 %1</translation>
    </message>
    <message>
        <source>Restoring the backup of %1 (%2) overwrites:
%3
Go on?</source>
        <translation>恢复 %1 的备份（%2）将覆盖：
%3
继续吗？</translation>
    </message>
    <message>
        <source>Write the backup&apos;s scene %1 into slot %1? What the slot holds now is replaced.</source>
        <translation>将备份的场景 %1 写入场景位置 %1 吗？该位置现有内容将被替换。</translation>
    </message>
    <message>
        <source>The backup&apos;s live settings could not be read.</source>
        <translation>无法读取备份中的当前设置。</translation>
    </message>
    <message>
        <source>Restore backup</source>
        <translation>恢复备份</translation>
    </message>
    <message>
        <source>Restore finished; writing scene %1 failed.</source>
        <translation>恢复完成；写入场景 %1 失败。</translation>
    </message>
    <message>
        <source>The backup was restored.</source>
        <translation>备份已恢复。</translation>
    </message>
    <message>
        <source>Select a folder for the backup ...</source>
        <translation>选择备份的目标文件夹 ...</translation>
    </message>
    <message>
        <source>The backup could not be copied: %1</source>
        <translation>无法复制备份：%1</translation>
    </message>
    <message>
        <source>The backup was copied to %1.</source>
        <translation>备份已复制到 %1。</translation>
    </message>
    <message>
        <source>What a restore changes (the unit -&gt; the backup):</source>
        <translation>恢复将改变的内容（设备 -&gt; 备份）：</translation>
    </message>
    <message>
        <source>No unit is connected to compare with.</source>
        <translation>没有连接设备，无法比较。</translation>
    </message>
    <message>
        <source>This backup holds scenes only; the unit&apos;s scenes are compared when they are restored.</source>
        <translation>此备份只含场景；恢复时才会比较设备的场景。</translation>
    </message>
    <message>
        <source>The backup&apos;s live settings cannot be read.</source>
        <translation>无法读取备份的当前设置。</translation>
    </message>
    <message>
        <source>The unit holds these settings now.</source>
        <translation>设备现在已是这些设置。</translation>
    </message>
    <message numerus="yes">
        <source>Restore finished; %n change(s) did not reach the device and are marked as not on it.</source>
        <translation>
            <numerusform>恢复完成；%n 项修改未到达设备，已标记为不在设备上。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CHSettingWidget</name>
    <message>
        <source>Delay</source>
        <translation>延时</translation>
    </message>
    <message>
        <source>F CENTER FULL</source>
        <translation>中置全频</translation>
    </message>
    <message>
        <source>F CENTER HIGH</source>
        <translation>中置高音</translation>
    </message>
    <message>
        <source>FL FULL</source>
        <translation>左前全频</translation>
    </message>
    <message>
        <source>FL MR</source>
        <translation>左前中音</translation>
    </message>
    <message>
        <source>FL TW</source>
        <translation>左前高音</translation>
    </message>
    <message>
        <source>FL WF</source>
        <translation>左前低音</translation>
    </message>
    <message>
        <source>FR FULL</source>
        <translation>右前全频</translation>
    </message>
    <message>
        <source>FR MR</source>
        <translation>右前中音</translation>
    </message>
    <message>
        <source>FR TW</source>
        <translation>右前高音</translation>
    </message>
    <message>
        <source>FR WF</source>
        <translation>右前低音</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>联调</translation>
    </message>
    <message>
        <source>NOTUSED</source>
        <translation>空</translation>
    </message>
    <message>
        <source>RL MR</source>
        <translation>左后中音</translation>
    </message>
    <message>
        <source>RL TW</source>
        <translation>左后高音</translation>
    </message>
    <message>
        <source>RL WF</source>
        <translation>左后低音</translation>
    </message>
    <message>
        <source>RR MR</source>
        <translation>右后中音</translation>
    </message>
    <message>
        <source>RR TW</source>
        <translation>右后高音</translation>
    </message>
    <message>
        <source>RR WF</source>
        <translation>右后低音</translation>
    </message>
    <message>
        <source>SUB1</source>
        <translation>超低音1</translation>
    </message>
    <message>
        <source>SUB2</source>
        <translation>超低音2</translation>
    </message>
</context>
<context>
    <name>CarSpeakerWidget</name>
    <message>
        <source>AUTO DELAY</source>
        <translation>自动延时</translation>
    </message>
    <message>
        <source>CM</source>
        <translation>厘米</translation>
    </message>
    <message>
        <source>INCH</source>
        <translation>英寸</translation>
    </message>
    <message>
        <source>MS</source>
        <translation>毫秒</translation>
    </message>
    <message>
        <source>Delays in milliseconds, 0 … %1 ms</source>
        <translation>延时以毫秒表示，0 … %1 ms</translation>
    </message>
    <message>
        <source>Delays as a distance, 0 … %1 cm</source>
        <translation>延时以距离表示，0 … %1 厘米</translation>
    </message>
    <message>
        <source>Delays as a distance, 0 … %1 inch</source>
        <translation>延时以距离表示，0 … %1 英寸</translation>
    </message>
</context>
<context>
    <name>ChannelCopyMenu</name>
    <message>
        <source>Copy to mirror %1</source>
        <translation>复制到镜像声道 %1</translation>
    </message>
    <message>
        <source>Copy to mirror (none)</source>
        <translation>复制到镜像声道（无）</translation>
    </message>
    <message>
        <source>Copy CH%1 to</source>
        <translation>复制 CH%1 到</translation>
    </message>
    <message>
        <source>Copies the EQ, crossovers, delay and polarity</source>
        <translation>复制 EQ、分频、延时和相位</translation>
    </message>
</context>
<context>
    <name>ChannelNameLabel</name>
    <message>
        <source>Rename…</source>
        <translation>重命名…</translation>
    </message>
</context>
<context>
    <name>ChnTypeCfgMenu</name>
    <message>
        <source>F CENTER FULL</source>
        <translation>中置全频</translation>
    </message>
    <message>
        <source>F CENTER HIGH</source>
        <translation>中置高音</translation>
    </message>
    <message>
        <source>FL FULL</source>
        <translation>左前全频</translation>
    </message>
    <message>
        <source>FL MR</source>
        <translation>左前中音</translation>
    </message>
    <message>
        <source>FL TW</source>
        <translation>左前高音</translation>
    </message>
    <message>
        <source>FL WF</source>
        <translation>左前低音</translation>
    </message>
    <message>
        <source>FR FULL</source>
        <translation>右前全频</translation>
    </message>
    <message>
        <source>FR MR</source>
        <translation>右前中音</translation>
    </message>
    <message>
        <source>FR TW</source>
        <translation>右前高音</translation>
    </message>
    <message>
        <source>FR WF</source>
        <translation>右前低音</translation>
    </message>
    <message>
        <source>NOTUSED</source>
        <translation>空</translation>
    </message>
    <message>
        <source>RL MR</source>
        <translation>左后中音</translation>
    </message>
    <message>
        <source>RL TW</source>
        <translation>左后高音</translation>
    </message>
    <message>
        <source>RL WF</source>
        <translation>左后低音</translation>
    </message>
    <message>
        <source>RR MR</source>
        <translation>右后中音</translation>
    </message>
    <message>
        <source>RR TW</source>
        <translation>右后高音</translation>
    </message>
    <message>
        <source>RR WF</source>
        <translation>右后低音</translation>
    </message>
    <message>
        <source>SUB1</source>
        <translation>超低音1</translation>
    </message>
    <message>
        <source>SUB2</source>
        <translation>超低音2</translation>
    </message>
</context>
<context>
    <name>ConfigManger</name>
    <message>
        <source>Delete default scene failed !</source>
        <translation>删除默认场景失败！</translation>
    </message>
    <message>
        <source>Delete default scene successfully !</source>
        <translation>删除默认场景成功！</translation>
    </message>
    <message>
        <source>Deleting default scene ...</source>
        <translation>正在删除默认场景 ...</translation>
    </message>
    <message>
        <source>Export scene ...</source>
        <translation>导出场景 ...</translation>
    </message>
    <message>
        <source>Export scene finished !</source>
        <translation>场景导出完成！</translation>
    </message>
    <message>
        <source>Failed: scene %1</source>
        <translation>失败：场景 %1</translation>
    </message>
    <message>
        <source>Failed to save scene %1 as default !</source>
        <translation>将场景 %1 保存为默认场景失败！</translation>
    </message>
    <message>
        <source>Import scene finished !</source>
        <translation>场景导入完成！</translation>
    </message>
    <message>
        <source>Import to scene ...</source>
        <translation>导入到场景 ...</translation>
    </message>
    <message>
        <source>Importing scene file ...</source>
        <translation>正在导入场景文件 ...</translation>
    </message>
    <message>
        <source>Load default scene %1 failed !</source>
        <translation>加载默认场景 %1 失败！</translation>
    </message>
    <message>
        <source>Load the preset into memory %1 and recall it?</source>
        <translation>将预设载入储存 %1 并调用？</translation>
    </message>
    <message>
        <source>Load the presets into their memories and recall memory %1?</source>
        <translation>将预设载入各自的储存并调用储存 %1？</translation>
    </message>
    <message>
        <source>Loading default scene ...</source>
        <translation>正在加载默认场景 ...</translation>
    </message>
    <message>
        <source>Memory %1 could not be written to %2.</source>
        <translation>储存 %1 无法写入 %2。</translation>
    </message>
    <message>
        <source>Memory %1 was written to %2.</source>
        <translation>储存 %1 已写入 %2。</translation>
    </message>
    <message>
        <source>No devices were found</source>
        <translation>没有找到设备</translation>
    </message>
    <message>
        <source>No valid scene !</source>
        <translation>没有有效的场景！</translation>
    </message>
    <message>
        <source>Read scene %1 ...</source>
        <translation>读取场景 %1 ...</translation>
    </message>
    <message>
        <source>Read scene %1 failed !</source>
        <translation>读取场景 %1 失败！</translation>
    </message>
    <message>
        <source>Reading scene %1 from device ...</source>
        <translation>正在从设备读取场景 %1 ...</translation>
    </message>
    <message>
        <source>Recall memory %1?</source>
        <translation>调用储存 %1？</translation>
    </message>
    <message>
        <source>Refresh parameter ...</source>
        <translation>刷新参数 ...</translation>
    </message>
    <message>
        <source>Refresh parameter failed !</source>
        <translation>刷新参数失败！</translation>
    </message>
    <message>
        <source>Save scene %1 as default successful !</source>
        <translation>已将场景 %1 保存为默认场景！</translation>
    </message>
    <message>
        <source>Save the current scene configuration to the file failed!</source>
        <translation>保存当前场景配置到文件失败！</translation>
    </message>
    <message>
        <source>Save the current scene configuration to the file successfully!</source>
        <translation>已将当前场景配置保存到文件！</translation>
    </message>
    <message>
        <source>Scene file imported failed!</source>
        <translation>场景文件导入失败！</translation>
    </message>
    <message>
        <source>Scene file imported successfully!</source>
        <translation>场景文件导入成功！</translation>
    </message>
    <message>
        <source>Select a directory to save scene ...</source>
        <translation>选择保存场景的文件夹 ...</translation>
    </message>
    <message>
        <source>Select a file to save scene ...</source>
        <translation>选择保存场景的文件 ...</translation>
    </message>
    <message>
        <source>Select a scene ...</source>
        <translation>选择一个场景 ...</translation>
    </message>
    <message>
        <source>Select a scene file to import ...</source>
        <translation>选择要导入的场景文件 ...</translation>
    </message>
    <message>
        <source>Select scene file ...</source>
        <translation>选择场景文件 ...</translation>
    </message>
    <message>
        <source>Select scene files ...</source>
        <translation>选择多个场景文件 ...</translation>
    </message>
    <message>
        <source>The current settings (what the unit plays now) were written to %1.</source>
        <translation>当前设置（设备正在播放的）已写入 %1。</translation>
    </message>
    <message>
        <source>The current settings could not be written to %1.</source>
        <translation>当前设置无法写入 %1。</translation>
    </message>
    <message>
        <source>The selected file is invalid!</source>
        <translation>所选文件无效！</translation>
    </message>
    <message>
        <source>Write data to scene %1 ...</source>
        <translation>写入数据到场景 %1 ...</translation>
    </message>
    <message>
        <source>Write data to scene %1 failed !</source>
        <translation>写入数据到场景 %1 失败！</translation>
    </message>
    <message>
        <source>Write data to scene %1 success !</source>
        <translation>写入数据到场景 %1 成功！</translation>
    </message>
    <message>
        <source>Write scene %1 to file ...</source>
        <translation>将场景 %1 写入文件 ...</translation>
    </message>
    <message>
        <source>Write scene %1 to file failed !</source>
        <translation>将场景 %1 写入文件失败！</translation>
    </message>
    <message>
        <source>Write scene %1 to file successful !</source>
        <translation>已将场景 %1 写入文件！</translation>
    </message>
    <message>
        <source>Writing current scene configuration to file...</source>
        <translation>正在将当前场景配置写入文件 ...</translation>
    </message>
    <message>
        <source>%1 is refused: %2</source>
        <translation>%1 被拒绝：%2</translation>
    </message>
    <message>
        <source>%1: %2.
Import it all the same?</source>
        <translation>%1：%2。
仍然导入吗？</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>DSPDevice</name>
    <message>
        <source>A firmware upgrade is already running.</source>
        <translation>固件升级正在进行中。</translation>
    </message>
    <message>
        <source>DSP Version: </source>
        <translation>DSP 版本：</translation>
    </message>
    <message>
        <source>Device disconnected, waiting connect ...</source>
        <translation>设备已断开，等待连接 ...</translation>
    </message>
    <message>
        <source>Device will reboot and enter upgrade process! Do you want continue ?</source>
        <translation>设备将重启并进入升级流程！是否继续？</translation>
    </message>
    <message>
        <source>Factory reset failed !</source>
        <translation>恢复出厂设置失败！</translation>
    </message>
    <message>
        <source>Factory reset success !</source>
        <translation>恢复出厂设置成功！</translation>
    </message>
    <message>
        <source>Factory resetting, please wait ...</source>
        <translation>正在恢复出厂设置，请稍候 ...</translation>
    </message>
    <message>
        <source>Invalid package! Please select the correct upgrade file</source>
        <translation>无效的升级包！请选择正确的升级文件</translation>
    </message>
    <message>
        <source>Loading ... %1%</source>
        <translation>加载中 ... %1%</translation>
    </message>
    <message>
        <source>Prepare Remote upgrading, app size:%1 ...</source>
        <translation>准备远程升级，程序大小：%1 ...</translation>
    </message>
    <message>
        <source>Prepare for remote upgrade ...</source>
        <translation>准备远程升级 ...</translation>
    </message>
    <message>
        <source>Prepare for upgrade ...</source>
        <translation>准备升级 ...</translation>
    </message>
    <message>
        <source>Prepare upgrading, app size:%1 ...</source>
        <translation>准备升级，程序大小：%1 ...</translation>
    </message>
    <message>
        <source>Read data failed !</source>
        <translation>读取数据失败！</translation>
    </message>
    <message>
        <source>Reading ... %1%</source>
        <translation>读取中 ... %1%</translation>
    </message>
    <message>
        <source>Remote upgrade failed, please re-plug the USB, and then try again!</source>
        <translation>远程升级失败，请重新插拔 USB 后再试！</translation>
    </message>
    <message>
        <source>Remote upgrade failed, received crc(%1), need(%2) !</source>
        <translation>远程升级失败，收到的校验码(%1)，应为(%2)！</translation>
    </message>
    <message>
        <source>Remote upgrade success!</source>
        <translation>远程升级成功！</translation>
    </message>
    <message>
        <source>Remote upgrade timeout, please re-plug the USB, and then try again!</source>
        <translation>远程升级超时，请重新插拔 USB 后再试！</translation>
    </message>
    <message>
        <source>Reset DSP failed !</source>
        <translation>复位 DSP 失败！</translation>
    </message>
    <message>
        <source>Reset device ...</source>
        <translation>复位设备 ...</translation>
    </message>
    <message>
        <source>Select a Remote upgrade file ...</source>
        <translation>选择远程升级文件 ...</translation>
    </message>
    <message>
        <source>Select a upgrade file ...</source>
        <translation>选择升级文件 ...</translation>
    </message>
    <message>
        <source>Send request failed !</source>
        <translation>发送请求失败！</translation>
    </message>
    <message>
        <source>Sending Remote app ... %1%</source>
        <translation>正在发送远程程序 ... %1%</translation>
    </message>
    <message>
        <source>Sending app ... %1%</source>
        <translation>正在发送程序 ... %1%</translation>
    </message>
    <message>
        <source>The device is still waiting in its upgrade mode: run the upgrade again.</source>
        <translation>设备仍在升级模式中等待：请重新运行升级。</translation>
    </message>
    <message>
        <source>The device will be restored to the factory settings and all configurations will be erased. A backup of the settings and of every memory is kept first. Do you want to continue?</source>
        <translation>设备将恢复出厂设置，所有配置都将被清除。清除前会先备份设置和每个储存。是否继续？</translation>
    </message>
    <message>
        <source>The parameters are being read from the device; try the upgrade again when they are loaded.</source>
        <translation>正在从设备读取参数，请在加载完成后再进行升级。</translation>
    </message>
    <message>
        <source>Upgrade failed, please re-plug the USB, and then try again!</source>
        <translation>升级失败，请重新插拔 USB 后再试！</translation>
    </message>
    <message>
        <source>Upgrade failed, received crc(%1), need(%2) !</source>
        <translation>升级失败，收到的校验码(%1)，应为(%2)！</translation>
    </message>
    <message>
        <source>Upgrade success!</source>
        <translation>升级成功！</translation>
    </message>
    <message>
        <source>Upgrade timeout, please re-plug the USB, and then try again!</source>
        <translation>升级超时，请重新插拔 USB 后再试！</translation>
    </message>
    <message>
        <source>Upgrade timeout, please re-plug the USB, and then try to upgrade again!</source>
        <translation>升级超时，请重新插拔 USB 后再次升级！</translation>
    </message>
    <message>
        <source>Upgrading</source>
        <translation>升级中</translation>
    </message>
    <message>
        <source>Waiting device ready to upgrade ...</source>
        <translation>等待设备准备升级 ...</translation>
    </message>
    <message>
        <source>Write data failed !</source>
        <translation>写入数据失败！</translation>
    </message>
    <message>
        <source>Writing ... %1%</source>
        <translation>写入中 ... %1%</translation>
    </message>
    <message>
        <source>disconnected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>The device does not answer any more: the changes not on it are marked.</source>
        <translation>设备不再应答：未到达设备的修改已标记。</translation>
    </message>
    <message>
        <source>The parameters could not be read from the device: nothing was changed. Reconnect it and try again.</source>
        <translation>无法从设备读取参数：未做任何更改。请重新连接设备后再试。</translation>
    </message>
</context>
<context>
    <name>DataManager</name>
    <message>
        <source>No unit is connected. Connect the unit and try again.</source>
        <translation>未连接设备。请连接设备后再试。</translation>
    </message>
    <message>
        <source>Reset ALL resets every channel: EQ, crossovers, delay, polarity, volume and speaker type go back to their defaults. A backup is kept. Reset every channel?</source>
        <translation>全部复位会复位每个通道：EQ、分频、延时、相位、音量和扬声器类型都恢复为默认值。将保留一份备份。复位每个通道？</translation>
    </message>
    <message>
        <source>Import filters</source>
        <translation>导入滤波器</translation>
    </message>
    <message>
        <source>Automatic tune</source>
        <translation>自动调音</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Close %1</source>
        <translation>关闭 %1</translation>
    </message>
</context>
<context>
    <name>DialogSessionUi</name>
    <message>
        <source>All files (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <source>Firmware packages (*.bin)</source>
        <translation>固件包 (*.bin)</translation>
    </message>
</context>
<context>
    <name>EQdBRule</name>
    <message>
        <source>band</source>
        <translation>频段</translation>
    </message>
    <message>
        <source>Freq</source>
        <translation>频率</translation>
    </message>
</context>
<context>
    <name>EditHistory</name>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1 %2 Q</source>
        <translation>%1 %2 Q值</translation>
    </message>
    <message>
        <source>%1 %2 frequency</source>
        <translation>%1 %2 频率</translation>
    </message>
    <message>
        <source>%1 %2 gain</source>
        <translation>%1 %2 增益</translation>
    </message>
    <message>
        <source>%1 %2 kind</source>
        <translation>%1 %2 种类</translation>
    </message>
    <message>
        <source>%1 %2 on/off</source>
        <translation>%1 %2 开关</translation>
    </message>
    <message>
        <source>%1 %2 slope</source>
        <translation>%1 %2 斜率</translation>
    </message>
    <message>
        <source>%1 %2 type</source>
        <translation>%1 %2 类型</translation>
    </message>
    <message>
        <source>%1 EQ bypass</source>
        <translation>%1 EQ 旁通</translation>
    </message>
    <message>
        <source>%1 delay</source>
        <translation>%1 延时</translation>
    </message>
    <message>
        <source>%1 mute</source>
        <translation>%1 静音</translation>
    </message>
    <message>
        <source>%1 phase</source>
        <translation>%1 相位</translation>
    </message>
    <message>
        <source>%1 routing</source>
        <translation>%1 输入路由</translation>
    </message>
    <message>
        <source>%1 speaker type</source>
        <translation>%1 喇叭类型</translation>
    </message>
    <message>
        <source>%1 volume</source>
        <translation>%1 音量</translation>
    </message>
    <message>
        <source>CH%1</source>
        <translation>CH%1</translation>
    </message>
    <message>
        <source>band %1</source>
        <translation>频段 %1</translation>
    </message>
    <message>
        <source>crossovers off</source>
        <translation>关闭分频</translation>
    </message>
    <message>
        <source>high-pass</source>
        <translation>高通</translation>
    </message>
    <message>
        <source>input source</source>
        <translation>输入源</translation>
    </message>
    <message>
        <source>low-pass</source>
        <translation>低通</translation>
    </message>
    <message>
        <source>main mute</source>
        <translation>总静音</translation>
    </message>
    <message>
        <source>main volume</source>
        <translation>总音量</translation>
    </message>
    <message>
        <source>reset EQ %1</source>
        <translation>复位 EQ %1</translation>
    </message>
    <message>
        <source>reset all</source>
        <translation>全部复位</translation>
    </message>
    <message>
        <source>reset all EQ</source>
        <translation>复位全部 EQ</translation>
    </message>
    <message>
        <source>auto delay %1</source>
        <translation>自动延时 %1</translation>
    </message>
    <message>
        <source>reset delays</source>
        <translation>复位延时</translation>
    </message>
    <message>
        <source>copy CH%1 to %2</source>
        <translation>复制 CH%1 到 %2</translation>
    </message>
    <message>
        <source>Locked: &quot;Lock Output&quot; is on</source>
        <translation>已锁定：“锁定输出”已开启</translation>
    </message>
    <message>
        <source>Locked: the channel strips are locked</source>
        <translation>已锁定：通道条已锁定</translation>
    </message>
</context>
<context>
    <name>EqSettingWidget</name>
    <message>
        <source>ByPass</source>
        <translation>直通</translation>
    </message>
    <message>
        <source>GEQ</source>
        <translation>图示均衡</translation>
    </message>
    <message>
        <source>HP Freq</source>
        <translation>高通频率</translation>
    </message>
    <message>
        <source>HP Slope</source>
        <translation>高通斜率</translation>
    </message>
    <message>
        <source>HP Type</source>
        <translation>高通类型</translation>
    </message>
    <message>
        <source>LP Freq</source>
        <translation>低通频率</translation>
    </message>
    <message>
        <source>LP Slope</source>
        <translation>低通斜率</translation>
    </message>
    <message>
        <source>LP Type</source>
        <translation>低通类型</translation>
    </message>
    <message>
        <source>Lock Output</source>
        <translation>锁定输出</translation>
    </message>
    <message>
        <source>PEQ</source>
        <translation>参量均衡</translation>
    </message>
    <message>
        <source>Reset ALL</source>
        <translation>全部重置</translation>
    </message>
    <message>
        <source>Reset All EQ</source>
        <translation>重置全部均衡</translation>
    </message>
    <message>
        <source>Reset EQ</source>
        <translation>重置均衡</translation>
    </message>
    <message>
        <source>Filter type: BUTTER_W and BESSEL are −3 dB at the corner, LINKWITZ −6 dB</source>
        <translation>滤波器类型：BUTTER_W 与 BESSEL 在转折频率处为 −3 dB，LINKWITZ 为 −6 dB</translation>
    </message>
    <message>
        <source>Slope: OFF, 6 … 48 dB per octave</source>
        <translation>斜率：关闭，每倍频程 6 … 48 dB</translation>
    </message>
</context>
<context>
    <name>FilterExport</name>
    <message>
        <source>Standard output cannot be written.</source>
        <translation>无法写入标准输出。</translation>
    </message>
</context>
<context>
    <name>FilterExportBox</name>
    <message>
        <source>Channel to export</source>
        <translation>要导出的声道</translation>
    </message>
    <message>
        <source>All channels</source>
        <translation>所有声道</translation>
    </message>
    <message>
        <source>File format</source>
        <translation>文件格式</translation>
    </message>
    <message>
        <source>Equalizer APO</source>
        <translation>Equalizer APO</translation>
    </message>
    <message>
        <source>REW filter settings</source>
        <translation>REW 滤波器设置</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Export Filters</source>
        <translation>导出滤波器</translation>
    </message>
    <message>
        <source>The filters could not be written: %1</source>
        <translation>无法写入滤波器：%1</translation>
    </message>
</context>
<context>
    <name>FilterFile</name>
    <message>
        <source>The file is larger than 1 MB: it is not a filter file.</source>
        <translation>文件大于 1 MB：不是滤波器文件。</translation>
    </message>
    <message>
        <source>The file is not text: it is not a filter file.</source>
        <translation>文件不是文本：不是滤波器文件。</translation>
    </message>
    <message>
        <source>The file holds no filter the unit can take.</source>
        <translation>文件中没有设备可用的滤波器。</translation>
    </message>
    <message>
        <source>The file cannot be read: %1</source>
        <translation>无法读取文件：%1</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <source>a comma</source>
        <translation>逗号</translation>
    </message>
    <message>
        <source>a dot</source>
        <translation>点号</translation>
    </message>
    <message>
        <source>a space</source>
        <translation>空格</translation>
    </message>
    <message>
        <source>an apostrophe</source>
        <translation>撇号</translation>
    </message>
    <message>
        <source>a no-break space</source>
        <translation>不换行空格</translation>
    </message>
    <message>
        <source>The file cannot be read whole: %1.</source>
        <translation>无法完整读取文件：%1。</translation>
    </message>
    <message>
        <source>The file cannot be read whole: %1 lines cannot be read, the first: %2.</source>
        <translation>无法完整读取文件：%1 行无法读取，第一处：%2。</translation>
    </message>
</context>
<context>
    <name>FilterFile::Evidence</name>
    <message>
        <source>`%1` on line %2 groups thousands with %3, and `%4` on line %5 writes it as the decimal mark: the file&apos;s numbers can be read two ways</source>
        <translation>第 %2 行的 `%1` 用%3分隔千位，而第 %5 行的 `%4` 用它作小数点：文件中的数字有两种读法</translation>
    </message>
</context>
<context>
    <name>FilterFile::Reader</name>
    <message>
        <source>a filter line without ON or OFF</source>
        <translation>滤波器行缺少 ON 或 OFF</translation>
    </message>
    <message>
        <source>a filter line without a type</source>
        <translation>滤波器行缺少类型</translation>
    </message>
    <message>
        <source>IIR coefficients: only a first-order high-pass or low-pass is taken</source>
        <translation>IIR 系数：只接受一阶高通或低通</translation>
    </message>
    <message>
        <source>crossover filter switched off</source>
        <translation>分频滤波器已关闭</translation>
    </message>
    <message>
        <source>low shelf: the unit&apos;s bands are peaking filters</source>
        <translation>低架滤波器：设备的频段是峰值滤波器</translation>
    </message>
    <message>
        <source>high shelf: the unit&apos;s bands are peaking filters</source>
        <translation>高架滤波器：设备的频段是峰值滤波器</translation>
    </message>
    <message>
        <source>notch: the unit&apos;s bands are peaking filters</source>
        <translation>陷波滤波器：设备的频段是峰值滤波器</translation>
    </message>
    <message>
        <source>all-pass: the unit&apos;s bands are peaking filters</source>
        <translation>全通滤波器：设备的频段是峰值滤波器</translation>
    </message>
    <message>
        <source>band-pass: the unit&apos;s bands are peaking filters</source>
        <translation>带通滤波器：设备的频段是峰值滤波器</translation>
    </message>
    <message>
        <source>filter type %1 is not known</source>
        <translation>未知的滤波器类型 %1</translation>
    </message>
    <message>
        <source>delay: set it on the channel&apos;s strip</source>
        <translation>延时：请在声道条上设置</translation>
    </message>
    <message>
        <source>%1: not a filter</source>
        <translation>%1：不是滤波器</translation>
    </message>
    <message>
        <source>not a filter line</source>
        <translation>不是滤波器行</translation>
    </message>
    <message>
        <source>the %1 is missing</source>
        <translation>缺少%1</translation>
    </message>
    <message>
        <source>the %1 `%2` could be %3 or %4: nothing else in the file shows whether %5 is its decimal mark</source>
        <translation>%1 `%2` 可能是 %3 或 %4：文件中没有其他数字能表明%5是否为小数点</translation>
    </message>
    <message>
        <source>the %1 `%2` could not be read</source>
        <translation>无法读取%1 `%2`</translation>
    </message>
    <message>
        <source>frequency</source>
        <translation>频率</translation>
    </message>
    <message>
        <source>gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>Q</source>
        <translation>Q 值</translation>
    </message>
    <message>
        <source>bandwidth</source>
        <translation>带宽</translation>
    </message>
    <message>
        <source>the bandwidth `%1` is not above 0</source>
        <translation>带宽 `%1` 不大于 0</translation>
    </message>
    <message>
        <source>the frequency `%1` is not above 0</source>
        <translation>频率 `%1` 不大于 0</translation>
    </message>
    <message>
        <source>the Q `%1` is not above 0</source>
        <translation>Q 值 `%1` 不大于 0</translation>
    </message>
    <message>
        <source>a table row with %1 values under %2 columns</source>
        <translation>表格行有 %1 个值，而表头有 %2 列</translation>
    </message>
    <message>
        <source>preamp level</source>
        <translation>前级增益</translation>
    </message>
    <message>
        <source>Copy: the unit has no channels made by copying</source>
        <translation>Copy：设备没有复制生成的声道</translation>
    </message>
    <message>
        <source>Include: %1 is not read here; import that file by itself</source>
        <translation>Include：此处不读取 %1；请单独导入该文件</translation>
    </message>
    <message>
        <source>GraphicEQ: a curve of points, not filters the unit&apos;s bands take</source>
        <translation>GraphicEQ：是由点组成的曲线，不是设备频段可用的滤波器</translation>
    </message>
</context>
<context>
    <name>FilterImport</name>
    <message>
        <source>line %1</source>
        <translation>第 %1 行</translation>
    </message>
    <message>
        <source>the unit has no channel %1</source>
        <translation>设备没有声道 %1</translation>
    </message>
    <message>
        <source>no channel&apos;s speaker type is %1</source>
        <translation>没有声道的扬声器类型是 %1</translation>
    </message>
    <message>
        <source>several channels&apos; speaker types are %1</source>
        <translation>多个声道的扬声器类型是 %1</translation>
    </message>
    <message>
        <source>%1 names no channel of the unit</source>
        <translation>%1 不对应设备的任何声道</translation>
    </message>
    <message>
        <source>The unit has no channel %1.</source>
        <translation>设备没有声道 %1。</translation>
    </message>
    <message>
        <source>line %1: Channel %2: %3: not imported</source>
        <translation>第 %1 行：Channel %2：%3：未导入</translation>
    </message>
    <message>
        <source>The file holds no filter for the channels asked for.</source>
        <translation>文件中没有所选声道的滤波器。</translation>
    </message>
    <message>
        <source>CH%1 is linked with %2: the filters go to CH%1 only</source>
        <translation>CH%1 与 %2 联调：滤波器只导入 CH%1</translation>
    </message>
    <message>
        <source>CH%1 %2: %3 → %4</source>
        <translation>CH%1 %2：%3 → %4</translation>
    </message>
    <message>
        <source>high-pass</source>
        <translation>高通</translation>
    </message>
    <message>
        <source>low-pass</source>
        <translation>低通</translation>
    </message>
    <message>
        <source>%1 is made by Copy:, and the unit has no such channel</source>
        <translation>%1 由 Copy: 生成，设备没有该声道</translation>
    </message>
    <message>
        <source>it is set to go nowhere</source>
        <translation>已设为不导入</translation>
    </message>
    <message>
        <source>line %1: Channel %2 goes into CH%3, whose speaker type is %4</source>
        <translation>第 %1 行：Channel %2 导入 CH%3，其扬声器类型为 %4</translation>
    </message>
    <message>
        <source>Channel: %1 (line %2) fits %3</source>
        <translation>Channel: %1（第 %2 行）适合 %3</translation>
    </message>
    <message>
        <source>The map names %1, but no Channel: line with filters does; the file&apos;s blocks: %2.</source>
        <translation>映射中有 %1，但文件中没有含滤波器的该 Channel: 行；文件的块：%2。</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>The file has no Channel: %1 block; its blocks: %2.</source>
        <translation>文件没有 Channel: %1 块；文件的块：%2。</translation>
    </message>
    <message>
        <source>The speaker types do not tell where the file&apos;s blocks go: %1. Say where each goes, as in --map %2.</source>
        <translation>扬声器类型无法确定文件各块的去向：%1。请指定每块的去向，例如 --map %2。</translation>
    </message>
    <message>
        <source>The file holds filters for %1 and none named for CH%2: pick one with --block NAME, or import all with --map NAME=CH,...</source>
        <translation>文件含有 %1 的滤波器，但没有指定 CH%2 的：请用 --block NAME 选择一块，或用 --map NAME=CH,... 导入全部</translation>
    </message>
</context>
<context>
    <name>FilterImport::Planner</name>
    <message>
        <source>preamp %1 dB limited to %2 dB</source>
        <translation>前级增益 %1 dB 限制为 %2 dB</translation>
    </message>
    <message>
        <source>preamp %1 dB not taken into the volume (ask for it with the preamp option)</source>
        <translation>前级增益 %1 dB 未计入音量（可用前级增益选项导入）</translation>
    </message>
    <message>
        <source>%1 (%2): %3 peaking filters</source>
        <translation>%1 (%2)：%3 个峰值滤波器</translation>
    </message>
    <message>
        <source>, fitted to the graphic EQ: RMS error %1 dB, largest %2 dB</source>
        <translation>，已拟合到图示均衡：均方根误差 %1 dB，最大 %2 dB</translation>
    </message>
    <message>
        <source>%1: more than %2 peaking filters: not imported</source>
        <translation>%1：超过 %2 个峰值滤波器：未导入</translation>
    </message>
    <message>
        <source>%1: frequency %2 Hz limited to %3 Hz</source>
        <translation>%1：频率 %2 Hz 限制为 %3 Hz</translation>
    </message>
    <message>
        <source>%1: gain %2 dB limited to %3 dB</source>
        <translation>%1：增益 %2 dB 限制为 %3 dB</translation>
    </message>
    <message>
        <source>%1: Q %2 limited to %3</source>
        <translation>%1：Q 值 %2 限制为 %3</translation>
    </message>
    <message>
        <source>%1: %2 sections that make none of the unit&apos;s crossover types: not imported</source>
        <translation>%1：%2 滤波节不构成设备的任何分频类型：未导入</translation>
    </message>
    <message>
        <source>high-pass</source>
        <translation>高通</translation>
    </message>
    <message>
        <source>low-pass</source>
        <translation>低通</translation>
    </message>
    <message>
        <source>%1: Q %2 taken as the nearest crossover type, Q %3</source>
        <translation>%1：Q 值 %2 按最接近的分频类型 Q %3 导入</translation>
    </message>
    <message>
        <source>%1: %2 frequency %3 Hz limited to %4 Hz</source>
        <translation>%1：%2 频率 %3 Hz 限制为 %4 Hz</translation>
    </message>
    <message>
        <source>%1: Q %2 at %3 Hz is a Bessel crossover with its corner at %4 Hz</source>
        <translation>%1：%3 Hz 处 Q %2 为贝塞尔分频，其转折频率为 %4 Hz</translation>
    </message>
    <message>
        <source>%1: frequency %2 Hz set as %3 Hz: the unit sets whole hertz</source>
        <translation>%1：频率 %2 Hz 设为 %3 Hz：设备只设整数赫兹</translation>
    </message>
    <message>
        <source>%1: %2 frequency %3 Hz set as %4 Hz: the unit sets whole hertz</source>
        <translation>%1：%2频率 %3 Hz 设为 %4 Hz：设备只设整数赫兹</translation>
    </message>
    <message>
        <source>off</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>lines %1</source>
        <translation>第 %1 行</translation>
    </message>
    <message>
        <source>%1: %2 %3 replaces %4</source>
        <translation>%1：%2 %3 替换 %4</translation>
    </message>
    <message>
        <source>%1: %2 %3 set (the channel had none)</source>
        <translation>%1：已设置%2 %3（该声道原来没有）</translation>
    </message>
    <message>
        <source>%1: %2 %3 not taken: below the tweeter&apos;s protective %4 Hz (take it with the crossovers option)</source>
        <translation>%1：%2 %3 未导入：低于高音单元的保护频率 %4 Hz（可用分频选项导入）</translation>
    </message>
    <message>
        <source>%1: %2 %3 not taken: the channel keeps its %4 (take it with the crossovers option)</source>
        <translation>%1：%2 %3 未导入：声道保留原有的 %4（可用分频选项导入）</translation>
    </message>
    <message>
        <source>%1 kHz</source>
        <translation>%1 kHz</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
</context>
<context>
    <name>FilterImportBox</name>
    <message>
        <source>File: %1</source>
        <translation>文件：%1</translation>
    </message>
    <message>
        <source>Channel to import into</source>
        <translation>导入到的声道</translation>
    </message>
    <message>
        <source>All channels (by the file&apos;s Channel: lines)</source>
        <translation>所有声道（按文件中的 Channel: 行）</translation>
    </message>
    <message>
        <source>The file&apos;s preamp into the channel&apos;s volume</source>
        <translation>将文件的前级增益计入声道音量</translation>
    </message>
    <message>
        <source>Import report</source>
        <translation>导入报告</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Imported:</source>
        <translation>已导入：</translation>
    </message>
    <message>
        <source>Limited or skipped:</source>
        <translation>已限制或跳过：</translation>
    </message>
    <message>
        <source>Import Filters</source>
        <translation>导入滤波器</translation>
    </message>
    <message>
        <source>Channel: %1 (line %2)</source>
        <translation>Channel: %1（第 %2 行）</translation>
    </message>
    <message>
        <source>Channel for the file&apos;s block %1</source>
        <translation>文件块 %1 的目标声道</translation>
    </message>
    <message>
        <source>Where the file&apos;s Channel: %1 block goes</source>
        <translation>文件的 Channel: %1 块导入到哪里</translation>
    </message>
    <message>
        <source>Not imported</source>
        <translation>不导入</translation>
    </message>
    <message>
        <source>Will import:</source>
        <translation>将导入：</translation>
    </message>
    <message>
        <source>Replace the channel&apos;s crossover with the file&apos;s</source>
        <translation>用文件中的分频替换声道的分频</translation>
    </message>
</context>
<context>
    <name>FirmwarePackage</name>
    <message>
        <source>its name must hold %1%2</source>
        <translation>文件名必须包含 %1%2</translation>
    </message>
    <message>
        <source>its name must start with Remote and hold .bin</source>
        <translation>文件名必须以 Remote 开头并包含 .bin</translation>
    </message>
    <message>
        <source>the file holds %1 bytes</source>
        <translation>文件只有 %1 字节</translation>
    </message>
</context>
<context>
    <name>HidDevice</name>
    <message>
        <source>A unit is plugged in, but this user may not open it. The udev rule 69-corvinta-dsp.rules gives the logged-in user access: the package corvinta-dsp-link installs it into /usr/lib/udev/rules.d/ (from a source build, copy packaging/69-corvinta-dsp.rules to /etc/udev/rules.d/). Then reload the rules with &quot;sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger --subsystem-match=hidraw&quot;, or plug the unit in again.</source>
        <translation>已插入设备，但当前用户无权打开它。udev 规则 69-corvinta-dsp.rules 为已登录用户授予访问权限：软件包 corvinta-dsp-link 会将其安装到 /usr/lib/udev/rules.d/（从源码构建时，请将 packaging/69-corvinta-dsp.rules 复制到 /etc/udev/rules.d/）。然后用 &quot;sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger --subsystem-match=hidraw&quot; 重新加载规则，或重新插入设备。</translation>
    </message>
</context>
<context>
    <name>HistoryControls</name>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>撤销 %1</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>重做 %1</translation>
    </message>
</context>
<context>
    <name>Knob</name>
    <message>
        <source>Drag up or down to turn, with Shift finely; double-click: %1</source>
        <translation>上下拖动调节，按住 Shift 微调；双击恢复为 %1</translation>
    </message>
</context>
<context>
    <name>LiveSettings</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Comparing the current settings with memory %1 ...</source>
        <translation>正在将当前设置与储存 %1 比较 ...</translation>
    </message>
    <message>
        <source>Go on</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>The current settings are not stored in any memory. %1 A backup is kept.</source>
        <translation>当前设置未保存在任何储存中。%1 将保留一份备份。</translation>
    </message>
</context>
<context>
    <name>LoginPanel</name>
    <message>
        <source>No unit is connected.</source>
        <translation>未连接设备。</translation>
    </message>
    <message>
        <source>Plug the unit into a USB port: it is found and read automatically. Enter to work without it.</source>
        <translation>请将设备接入 USB 端口：程序会自动发现并读取它。也可以点击进入，不连接设备工作。</translation>
    </message>
</context>
<context>
    <name>MainPanel</name>
    <message>
        <source>The device is not matched</source>
        <translation>设备不匹配</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>Measurement</name>
    <message>
        <source>line %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <source>%1 points thinned to %2</source>
        <translation>%1 个点已精简为 %2 个</translation>
    </message>
    <message>
        <source>the file is larger than %1 MB</source>
        <translation>文件大于 %1 MB</translation>
    </message>
    <message>
        <source>this is not a text file</source>
        <translation>这不是文本文件</translation>
    </message>
    <message>
        <source>this is not a frequency</source>
        <translation>这不是频率</translation>
    </message>
    <message>
        <source>a frequency without a level</source>
        <translation>只有频率，没有电平</translation>
    </message>
    <message>
        <source>the frequency is not a number</source>
        <translation>频率不是数字</translation>
    </message>
    <message>
        <source>the level is not a number</source>
        <translation>电平不是数字</translation>
    </message>
    <message>
        <source>the phase is not a number</source>
        <translation>相位不是数字</translation>
    </message>
    <message>
        <source>the phase is missing</source>
        <translation>缺少相位</translation>
    </message>
    <message>
        <source>the frequency must be above 0 Hz</source>
        <translation>频率必须大于 0 Hz</translation>
    </message>
    <message>
        <source>the frequency is beyond 1 MHz</source>
        <translation>频率超过 1 MHz</translation>
    </message>
    <message>
        <source>the value is out of any measurable range</source>
        <translation>数值超出任何可测范围</translation>
    </message>
    <message>
        <source>the frequency repeats the line before</source>
        <translation>频率与上一行重复</translation>
    </message>
    <message>
        <source>the frequency falls</source>
        <translation>频率下降</translation>
    </message>
    <message>
        <source>no frequency lines</source>
        <translation>没有频率行</translation>
    </message>
    <message>
        <source>only one frequency line</source>
        <translation>只有一行频率</translation>
    </message>
    <message>
        <source>cannot read the file: %1</source>
        <translation>无法读取文件：%1</translation>
    </message>
    <message>
        <source>Flat</source>
        <translation>平直</translation>
    </message>
    <message>
        <source>Car</source>
        <translation>车内</translation>
    </message>
</context>
<context>
    <name>MeasurementOverlay</name>
    <message>
        <source>Sum in power: a measurement has no phase</source>
        <translation>按功率求和：有测量没有相位</translation>
    </message>
    <message>
        <source>Not read again: %1</source>
        <translation>未能再次读取：%1</translation>
    </message>
    <message>
        <source>Sum</source>
        <translation>总和</translation>
    </message>
</context>
<context>
    <name>MeasurementSet</name>
    <message>
        <source>Not read again: %1</source>
        <translation>未能再次读取：%1</translation>
    </message>
    <message>
        <source>%1 dB at %2 Hz</source>
        <translation>%2 Hz 处 %1 dB</translation>
    </message>
    <message>
        <source>Sum of %1: %2</source>
        <translation>%1 的总和：%2</translation>
    </message>
    <message>
        <source> (power sum: a measurement has no phase)</source>
        <translation>（功率求和：有测量没有相位）</translation>
    </message>
    <message>
        <source>CH%1 measurement %2: %3</source>
        <translation>CH%1 测量 %2：%3</translation>
    </message>
    <message>
        <source>CH%1 target %2: %3</source>
        <translation>CH%1 目标 %2：%3</translation>
    </message>
</context>
<context>
    <name>MeasurementsBox</name>
    <message>
        <source>Load…</source>
        <translation>加载…</translation>
    </message>
    <message>
        <source>Load measurement of CH%1</source>
        <translation>加载 CH%1 的测量</translation>
    </message>
    <message>
        <source>Load or replace CH%1&apos;s measurement: REW&apos;s text export, or frequency, dB and phase as text or CSV</source>
        <translation>加载或替换 CH%1 的测量：REW 的文本导出，或以文本或 CSV 表示的频率、dB 和相位</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Remove measurement of CH%1</source>
        <translation>移除 CH%1 的测量</translation>
    </message>
    <message>
        <source>No target</source>
        <translation>无目标</translation>
    </message>
    <message>
        <source>Flat target</source>
        <translation>平直目标</translation>
    </message>
    <message>
        <source>Car target</source>
        <translation>车内目标</translation>
    </message>
    <message>
        <source>Target file…</source>
        <translation>目标文件…</translation>
    </message>
    <message>
        <source>Target of CH%1</source>
        <translation>CH%1 的目标</translation>
    </message>
    <message>
        <source>Flat: 0 dB. Car: +6 dB below 40 Hz down to 0 dB at 120 Hz, then -1 dB per octave above 1 kHz</source>
        <translation>平直：0 dB。车内：40 Hz 以下 +6 dB，至 120 Hz 降到 0 dB，1 kHz 以上每倍频程 -1 dB</translation>
    </message>
    <message>
        <source>In sum</source>
        <translation>计入总和</translation>
    </message>
    <message>
        <source>CH%1 in the sum</source>
        <translation>CH%1 计入总和</translation>
    </message>
    <message>
        <source>Add CH%1&apos;s predicted response to the Sum curve</source>
        <translation>将 CH%1 的预测响应加入总和曲线</translation>
    </message>
    <message>
        <source>Measured</source>
        <translation>测量</translation>
    </message>
    <message>
        <source>Draw each measurement as measured (thin)</source>
        <translation>按测量结果绘制每条测量曲线（细线）</translation>
    </message>
    <message>
        <source>Predicted</source>
        <translation>预测</translation>
    </message>
    <message>
        <source>Draw each channel&apos;s predicted response with the unit&apos;s settings (bold)</source>
        <translation>按设备的设置绘制每个声道的预测响应（粗线）</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>目标</translation>
    </message>
    <message>
        <source>Draw each channel&apos;s target (dashed)</source>
        <translation>绘制每个声道的目标（虚线）</translation>
    </message>
    <message>
        <source>Sum</source>
        <translation>总和</translation>
    </message>
    <message>
        <source>Draw the sum of the chosen channels, with phase</source>
        <translation>绘制所选声道的总和（含相位）</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>电平</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>相位</translation>
    </message>
    <message>
        <source>Group delay of the sum</source>
        <translation>总和的群延时</translation>
    </message>
    <message>
        <source>Graph view</source>
        <translation>图表视图</translation>
    </message>
    <message>
        <source>Level in dB, phase in degrees (wrapped to ±180), or the sum&apos;s group delay in ms</source>
        <translation>电平（dB）、相位（度，折叠到 ±180）或总和的群延时（毫秒）</translation>
    </message>
    <message>
        <source>No smoothing</source>
        <translation>不平滑</translation>
    </message>
    <message>
        <source>1/12 octave</source>
        <translation>1/12 倍频程</translation>
    </message>
    <message>
        <source>1/6 octave</source>
        <translation>1/6 倍频程</translation>
    </message>
    <message>
        <source>1/3 octave</source>
        <translation>1/3 倍频程</translation>
    </message>
    <message>
        <source>Display smoothing</source>
        <translation>显示平滑</translation>
    </message>
    <message>
        <source>Power smoothing of the drawn levels (the phase is not smoothed); the prediction itself is not smoothed</source>
        <translation>对绘制的电平做功率平滑（相位不平滑）；预测本身不平滑</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Load Measurement</source>
        <translation>加载测量</translation>
    </message>
    <message>
        <source>%1 was not loaded: %2</source>
        <translation>%1 未加载：%2</translation>
    </message>
    <message>
        <source>Load Target</source>
        <translation>加载目标</translation>
    </message>
    <message>
        <source>no measurement</source>
        <translation>无测量</translation>
    </message>
    <message>
        <source>Measurements</source>
        <translation>测量</translation>
    </message>
    <message>
        <source>Measure with the unit&apos;s microphone</source>
        <translation>用设备的麦克风测量</translation>
    </message>
    <message>
        <source>Measure CH%1 with the unit&apos;s microphone</source>
        <translation>用设备的麦克风测量 CH%1</translation>
    </message>
    <message>
        <source>Measure CH%1 alone with the unit&apos;s microphone for %2 s: the other outputs are muted for the while and switched back on afterwards; the average becomes CH%1&apos;s measurement</source>
        <translation>用设备的麦克风单独测量 CH%1，持续 %2 秒：其间其他输出静音，之后重新打开；平均值成为 CH%1 的测量</translation>
    </message>
    <message>
        <source>the unit was flat</source>
        <translation>设备为平直</translation>
    </message>
    <message>
        <source>the channel&apos;s settings now</source>
        <translation>通道当前的设置</translation>
    </message>
    <message>
        <source>the settings at the time</source>
        <translation>测量时的设置</translation>
    </message>
    <message>
        <source>What CH%1 played through while measured</source>
        <translation>CH%1 测量时经过的处理</translation>
    </message>
    <message>
        <source>What the unit did to CH%1 while it was measured, divided out of the prediction: nothing (the unit was flat), the channel&apos;s settings as they are now (a tweeter measured with its protective high-pass on), or, measured with the unit&apos;s microphone, the settings at the time</source>
        <translation>测量 CH%1 时设备对它的处理，预测时会除去：无（设备为平直）、通道当前的设置（如高音在保护高通打开时测量），或用设备麦克风测量时当时的设置</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>Microphone measurement</source>
        <translation>麦克风测量</translation>
    </message>
    <message>
        <source>Measuring with the unit&apos;s microphone needs the unit: it is not connected.</source>
        <translation>用设备的麦克风测量需要设备：设备未连接。</translation>
    </message>
    <message>
        <source>CH%1 cannot be measured alone.</source>
        <translation>无法单独测量 CH%1。</translation>
    </message>
    <message>
        <source>the unit was disconnected; the muted outputs are switched back on when it returns</source>
        <translation>设备已断开；重新连接后静音的输出将重新打开</translation>
    </message>
    <message>
        <source>CH%1 measured with the unit&apos;s microphone: %2 readings averaged.</source>
        <translation>已用设备的麦克风测量 CH%1：平均了 %2 次读数。</translation>
    </message>
    <message>
        <source>CH%1 was not measured: %2.</source>
        <translation>CH%1 未测量：%2。</translation>
    </message>
    <message>
        <source>no reading came</source>
        <translation>没有收到读数</translation>
    </message>
    <message>
        <source>Cancel the measurement</source>
        <translation>取消测量</translation>
    </message>
    <message>
        <source>Measuring CH%1 with the unit&apos;s microphone, the other outputs muted: %2 s left, %3 readings averaged (the graph shows the average)</source>
        <translation>正在用设备的麦克风测量 CH%1，其他输出已静音：剩余 %2 秒，已平均 %3 次读数（图中显示平均值）</translation>
    </message>
    <message>
        <source>Auto tune…</source>
        <translation>自动调音…</translation>
    </message>
    <message>
        <source>Auto tune</source>
        <translation>自动调音</translation>
    </message>
    <message>
        <source>Delays, polarity, crossovers and EQ of the measured channels, worked out from their measurements; previewed before anything is written</source>
        <translation>根据测量结果为已测量的通道计算延时、相位、分频和 EQ；写入前先预览</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>BUTTER_W</source>
        <translation>巴特沃斯</translation>
    </message>
    <message>
        <source>BESSEL</source>
        <translation>贝塞尔</translation>
    </message>
    <message>
        <source>LINKWITZ</source>
        <translation>林克维茨</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关</translation>
    </message>
    <message>
        <source>6dB</source>
        <translation>6dB</translation>
    </message>
    <message>
        <source>12dB</source>
        <translation>12dB</translation>
    </message>
    <message>
        <source>18dB</source>
        <translation>18dB</translation>
    </message>
    <message>
        <source>24dB</source>
        <translation>24dB</translation>
    </message>
    <message>
        <source>30dB</source>
        <translation>30dB</translation>
    </message>
    <message>
        <source>36dB</source>
        <translation>36dB</translation>
    </message>
    <message>
        <source>42dB</source>
        <translation>42dB</translation>
    </message>
    <message>
        <source>48dB</source>
        <translation>48dB</translation>
    </message>
</context>
<context>
    <name>MsgBox</name>
    <message>
        <source>Notice</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>否</translation>
    </message>
    <message>
        <source>YES</source>
        <translation>是</translation>
    </message>
</context>
<context>
    <name>OfflineEdits</name>
    <message>
        <source>Load</source>
        <translation>加载</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Settings were changed while no unit was connected. Send them to the unit, or load the unit&apos;s settings?</source>
        <translation>未连接设备时修改了设置。发送到设备，还是加载设备的设置？</translation>
    </message>
</context>
<context>
    <name>OptionDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>ParamLimits</name>
    <message>
        <source>%1 %2 is not a whole number from %3 to %4</source>
        <translation>%1 %2 不是 %3 到 %4 之间的整数</translation>
    </message>
    <message>
        <source>CH%1 high-pass</source>
        <translation>CH%1 高通</translation>
    </message>
    <message>
        <source>CH%1 low-pass</source>
        <translation>CH%1 低通</translation>
    </message>
    <message>
        <source>CH%1 band %2</source>
        <translation>CH%1 第 %2 段</translation>
    </message>
    <message>
        <source>%1 frequency</source>
        <translation>%1 频率</translation>
    </message>
    <message>
        <source>%1 slope index</source>
        <translation>%1 斜率档</translation>
    </message>
    <message>
        <source>%1 type word (Q) %2 names none of BUTTER_W, BESSEL, LINKWITZ</source>
        <translation>%1 类型字 (Q) %2 不是 BUTTER_W、BESSEL、LINKWITZ 中的任何一种</translation>
    </message>
    <message>
        <source>%1 gain</source>
        <translation>%1 增益</translation>
    </message>
    <message>
        <source>%1 on/off</source>
        <translation>%1 开关</translation>
    </message>
    <message>
        <source>%1 Q</source>
        <translation>%1 Q 值</translation>
    </message>
    <message>
        <source>%1 kind</source>
        <translation>%1 类别</translation>
    </message>
    <message>
        <source>CH%1 %2 input %3</source>
        <translation>CH%1 %2 输入 %3</translation>
    </message>
    <message>
        <source>%1 routing</source>
        <translation>%1 路由</translation>
    </message>
    <message>
        <source>CH%1 %2 left</source>
        <translation>CH%1 %2 左</translation>
    </message>
    <message>
        <source>CH%1 %2 right</source>
        <translation>CH%1 %2 右</translation>
    </message>
    <message>
        <source>CH%1 volume</source>
        <translation>CH%1 音量</translation>
    </message>
    <message>
        <source>CH%1 delay</source>
        <translation>CH%1 延时</translation>
    </message>
    <message>
        <source>CH%1 phase</source>
        <translation>CH%1 相位</translation>
    </message>
    <message>
        <source>CH%1 sound on</source>
        <translation>CH%1 发声</translation>
    </message>
    <message>
        <source>CH%1 EQ bypass</source>
        <translation>CH%1 EQ 直通</translation>
    </message>
    <message>
        <source>CH%1 speaker type</source>
        <translation>CH%1 扬声器类型</translation>
    </message>
</context>
<context>
    <name>ParamLimits::Checker</name>
    <message>
        <source>%1 is not a number</source>
        <translation>%1 不是数字</translation>
    </message>
    <message>
        <source>%1 %2 is outside %3 … %4</source>
        <translation>%1 %2 超出 %3 … %4</translation>
    </message>
    <message>
        <source>%1 %2 is neither %3 nor %4</source>
        <translation>%1 %2 既不是 %3 也不是 %4</translation>
    </message>
    <message>
        <source>%1 %2 is not a whole number from %3 to %4</source>
        <translation>%1 %2 不是 %3 到 %4 之间的整数</translation>
    </message>
</context>
<context>
    <name>ReadWriteOptionBox</name>
    <message>
        <source>Delete scene %1 ...</source>
        <translation>删除场景 %1 ...</translation>
    </message>
    <message>
        <source>Delete scene %1 failed !</source>
        <translation>删除场景 %1 失败！</translation>
    </message>
    <message>
        <source>Delete scene %1 successfully !</source>
        <translation>删除场景 %1 成功！</translation>
    </message>
    <message>
        <source>Failed to save current configuration !</source>
        <translation>保存当前配置失败！</translation>
    </message>
    <message>
        <source>Loading ...</source>
        <translation>加载中 ...</translation>
    </message>
    <message>
        <source>Recall memory %1?</source>
        <translation>调用储存 %1？</translation>
    </message>
    <message>
        <source>Slot %1</source>
        <translation>位置 %1</translation>
    </message>
    <message>
        <source>Saving ... %1%</source>
        <translation>保存中 ... %1%</translation>
    </message>
    <message>
        <source>Delete scene %1?</source>
        <translation>删除场景 %1？</translation>
    </message>
    <message>
        <source>Scene %1 is the current scene. Deleting it recalls scene %2 in its place: the settings on screen, unsaved edits included, will be replaced by scene %2.
Delete scene %1?</source>
        <translation>场景 %1 是当前场景。删除后将调用场景 %2 代替它：屏幕上的设置（包括未保存的修改）将被场景 %2 替换。
删除场景 %1？</translation>
    </message>
    <message>
        <source>Slot %1 holds a scene. Write the settings on screen over it?</source>
        <translation>位置 %1 已有场景。用屏幕上的设置覆盖它吗？</translation>
    </message>
</context>
<context>
    <name>ReadWriteOptionBox_Style20</name>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>POS</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>读取</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>写入</translation>
    </message>
</context>
<context>
    <name>RemoteControlBox</name>
    <message>
        <source>Serve the remote control (phone page and HTTP API)</source>
        <translation>开启远程控制（手机页面和 HTTP 接口）</translation>
    </message>
    <message>
        <source>Serve the remote control</source>
        <translation>开启远程控制</translation>
    </message>
    <message>
        <source>Also on this computer&apos;s network (Wi-Fi), not only on this computer</source>
        <translation>同时在本机所在网络（Wi-Fi）上提供，而不只在本机</translation>
    </message>
    <message>
        <source>Also on the network</source>
        <translation>同时在网络上提供</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>Pairing code</source>
        <translation>配对码</translation>
    </message>
    <message>
        <source>Address as a QR code</source>
        <translation>地址二维码</translation>
    </message>
    <message>
        <source>Forget paired devices</source>
        <translation>忘记已配对的设备</translation>
    </message>
    <message>
        <source>Every phone or script paired so far must pair again</source>
        <translation>之前配对的所有手机或脚本都必须重新配对</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>The remote control could not start: %1</source>
        <translation>远程控制无法启动：%1</translation>
    </message>
    <message>
        <source>The remote control is off.</source>
        <translation>远程控制已关闭。</translation>
    </message>
    <message>
        <source>Listening on this computer&apos;s network too: anyone on it can open the page, but only paired devices can read or change the settings.</source>
        <translation>同时在本机所在网络上监听：网络上的任何人都能打开页面，但只有已配对的设备才能读取或修改设置。</translation>
    </message>
    <message>
        <source>Listening on this computer only.</source>
        <translation>只在本机上监听。</translation>
    </message>
    <message>
        <source>Open: %1</source>
        <translation>打开：%1</translation>
    </message>
    <message>
        <source>Pairing code: %1</source>
        <translation>配对码：%1</translation>
    </message>
    <message>
        <source>Remote control</source>
        <translation>远程控制</translation>
    </message>
</context>
<context>
    <name>RtaOverlay</name>
    <message>
        <source>RTA</source>
        <translation>实时分析</translation>
    </message>
    <message>
        <source>Live analyser: starts or stops reading the unit&apos;s microphone. Its spectrum is drawn as bars on their own scale of 0 to 100 (right edge). The unit does not say which frequencies its 64 points stand for: they are taken as spaced evenly on a log scale from 20 Hz to 20 kHz.</source>
        <translation>实时分析：开始或停止读取设备的麦克风。其频谱以柱形画出，使用自己的 0 到 100 刻度（右侧边缘）。设备未说明其 64 个点对应的频率：此处假定它们在 20 Hz 到 20 kHz 之间按对数均匀分布。</translation>
    </message>
    <message>
        <source>No averaging</source>
        <translation>不平均</translation>
    </message>
    <message>
        <source>Slow</source>
        <translation>慢</translation>
    </message>
    <message>
        <source>Fast</source>
        <translation>快</translation>
    </message>
    <message>
        <source>Averaging</source>
        <translation>平均</translation>
    </message>
    <message>
        <source>Averaging of the analyser: none, slow (1 s) or fast (125 ms)</source>
        <translation>分析的平均方式：不平均、慢（1 秒）或快（125 ms）</translation>
    </message>
    <message>
        <source>Peak hold</source>
        <translation>峰值保持</translation>
    </message>
    <message>
        <source>Keep the highest level each point has shown</source>
        <translation>保留每个点出现过的最高电平</translation>
    </message>
</context>
<context>
    <name>SceneDialog</name>
    <message>
        <source>Scene</source>
        <translation>场景</translation>
    </message>
</context>
<context>
    <name>SceneFileSelctor</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Look up ...</source>
        <translation>浏览 ...</translation>
    </message>
    <message>
        <source>Look up scene file for slot %1</source>
        <translation>为位置 %1 浏览场景文件</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>POS%1</source>
        <translation>位置%1</translation>
    </message>
    <message>
        <source>Scene file slot %1</source>
        <translation>位置 %1 的场景文件</translation>
    </message>
    <message>
        <source>Select scene file ...</source>
        <translation>选择场景文件 ...</translation>
    </message>
    <message>
        <source>Select scene files ...</source>
        <translation>选择多个场景文件 ...</translation>
    </message>
    <message>
        <source>Select scene files</source>
        <translation>选择多个场景文件</translation>
    </message>
    <message>
        <source>%1 is refused: %2</source>
        <translation>%1 被拒绝：%2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1: not imported into a unit with other input/output counts</source>
        <translation>%1：输入/输出数量与本机不同，未导入</translation>
    </message>
    <message>
        <source>%1: replaced by %2 for slot %3</source>
        <translation>%1：位置 %3 已改用 %2</translation>
    </message>
    <message>
        <source>These files were left out:</source>
        <translation>以下文件未被采用：</translation>
    </message>
</context>
<context>
    <name>SceneSelector</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Current settings (what the unit plays now)</source>
        <translation>当前设置（设备正在播放的）</translation>
    </message>
    <message>
        <source>Memory %1</source>
        <translation>储存 %1</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Scene %1</source>
        <translation>场景 %1</translation>
    </message>
    <message>
        <source>Scene slot</source>
        <translation>场景位置</translation>
    </message>
</context>
<context>
    <name>SoloMutes</name>
    <message>
        <source>%1 (the unit&apos;s microphone)</source>
        <translation>%1（设备的麦克风）</translation>
    </message>
</context>
<context>
    <name>SourSelWidget</name>
    <message>
        <source>BT</source>
        <translation>蓝牙</translation>
    </message>
    <message>
        <source>COAX</source>
        <translation>同轴</translation>
    </message>
    <message>
        <source>HIGH IN</source>
        <translation>高输入</translation>
    </message>
    <message>
        <source>LOW IN</source>
        <translation>低输入</translation>
    </message>
    <message>
        <source>SPDIF</source>
        <translation>光纤</translation>
    </message>
    <message>
        <source>SOURCE</source>
        <translation>音源</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>%1 CHANGES NOT ON UNIT</source>
        <translation>%1 项更改未写入设备</translation>
    </message>
    <message>
        <source>1 CHANGE NOT ON UNIT</source>
        <translation>1 项更改未写入设备</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Config</source>
        <translation>配置</translation>
    </message>
    <message>
        <source>Connection state</source>
        <translation>连接状态</translation>
    </message>
    <message>
        <source>Delete Default Scene</source>
        <translation>删除默认场景</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation>固件更新</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Load Default Scene</source>
        <translation>加载默认场景</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>储存</translation>
    </message>
    <message>
        <source>Save As Default Scene</source>
        <translation>保存为默认场景</translation>
    </message>
    <message>
        <source>Remote Firmware Upgrade</source>
        <translation>远程模块固件更新</translation>
    </message>
    <message>
        <source>Load Preset From File</source>
        <translation>从文件加载预设</translation>
    </message>
    <message>
        <source>Save Preset To File</source>
        <translation>保存预设到文件</translation>
    </message>
    <message>
        <source>Load Whole Preset</source>
        <translation>加载全部预设</translation>
    </message>
    <message>
        <source>Save Whole Preset</source>
        <translation>保存全部预设</translation>
    </message>
    <message>
        <source>DEVICE CONNECTED</source>
        <translation>设备已连接</translation>
    </message>
    <message>
        <source>DEVICE DISCONNECTED</source>
        <translation>设备未连接</translation>
    </message>
    <message>
        <source>Import Filters…</source>
        <translation>导入滤波器…</translation>
    </message>
    <message>
        <source>Export Filters…</source>
        <translation>导出滤波器…</translation>
    </message>
    <message>
        <source>Backups…</source>
        <translation>备份…</translation>
    </message>
    <message>
        <source>Measurements…</source>
        <translation>测量…</translation>
    </message>
    <message>
        <source>Remote control…</source>
        <translation>远程控制…</translation>
    </message>
</context>
<context>
    <name>UnitAccess</name>
    <message>
        <source>The unit is in use by another program. Close it there, and this program will take the unit over.</source>
        <translation>设备正被另一个程序使用。请在那里关闭它，本程序随后会接管设备。</translation>
    </message>
</context>
<context>
    <name>WndTitleBar</name>
    <message>
        <source>Debug</source>
        <translation>调试</translation>
    </message>
</context>
<context>
    <name>eqwin</name>
    <message>
        <source>High-pass</source>
        <translation>高通</translation>
    </message>
    <message>
        <source>Low-pass</source>
        <translation>低通</translation>
    </message>
    <message>
        <source>%1: %2, %3, %4 dB/oct</source>
        <translation>%1：%2，%3，%4 dB/倍频程</translation>
    </message>
    <message>
        <source>Band %1: %2, %3 dB, Q %4</source>
        <translation>频段 %1：%2，%3 dB，Q %4</translation>
    </message>
    <message>
        <source>Drag: frequency 20 … 20000 Hz; wheel: slope 6 … 24 dB/oct</source>
        <translation>拖动：频率 20 … 20000 Hz；滚轮：斜率 6 … 24 dB/倍频程</translation>
    </message>
    <message>
        <source>Drag: frequency 20 … 20000 Hz, gain −18 … +12 dB; wheel: Q 0.7 … 9</source>
        <translation>拖动：频率 20 … 20000 Hz，增益 −18 … +12 dB；滚轮：Q 0.7 … 9</translation>
    </message>
    <message>
        <source>20 Hz … 24 kHz, +15 … −20 dB; drag a handle to move its filter</source>
        <translation>20 Hz … 24 kHz，+15 … −20 dB；拖动手柄可移动对应的滤波器</translation>
    </message>
</context>
</TS>
