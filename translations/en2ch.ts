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
        <source>F CENTER LOW</source>
        <translation>中置低音</translation>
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
        <source>RL FULL</source>
        <translation>左后全频</translation>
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
        <source>RR FULL</source>
        <translation>右后全频</translation>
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
        <source>SUB FULL</source>
        <translation>超低音全频</translation>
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
        <source>F CENTER LOW</source>
        <translation>中置低音</translation>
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
        <source>RL FULL</source>
        <translation>左后全频</translation>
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
        <source>RR FULL</source>
        <translation>右后全频</translation>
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
        <source>Delete default sence failed !</source>
        <translation>删除默认场景失败！</translation>
    </message>
    <message>
        <source>Delete default sence successfully !</source>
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
        <source>Loading default scene ...</source>
        <translation>正在加载默认场景 ...</translation>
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
        <source>Delay and phase testing is complete!</source>
        <translation>延时与相位测试完成！</translation>
    </message>
    <message>
        <source>Delay and phase testing is in progress ...</source>
        <translation>正在进行延时与相位测试 ...</translation>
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
        <source>Factory reseting, please wait ...</source>
        <translation>正在恢复出厂设置，请稍候 ...</translation>
    </message>
    <message>
        <source>Frequency sweep in progress ...</source>
        <translation>正在扫频 ...</translation>
    </message>
    <message>
        <source>Frequency sweep is complete!</source>
        <translation>扫频完成！</translation>
    </message>
    <message>
        <source>Invaid package ! Please select the correct upgrade file</source>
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
        <source>Remote upgrade failed, recived crc(%1), need(%2) !</source>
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
        <source>The device will be restored to the factory settings and all configurations will be erased. Do you want to continue?</source>
        <translation>设备将恢复出厂设置，所有配置都将被清除。是否继续？</translation>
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
        <source>Upgrade failed, recived crc(%1), need(%2) !</source>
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
</context>
<context>
    <name>DataManager</name>
    <message>
        <source>No unit is connected. Connect the unit and try again.</source>
        <translation>未连接设备。请连接设备后再试。</translation>
    </message>
</context>
<context>
    <name>DelayCloser</name>
    <message>
        <source>The program has been opened, please check!</source>
        <translation>程序已经打开，请检查！</translation>
    </message>
    <message>
        <source>Warning!!!</source>
        <translation>警告！！！</translation>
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
</context>
<context>
    <name>EqSettingWidget</name>
    <message>
        <source>ByPass</source>
        <translation>直通</translation>
    </message>
    <message>
        <source>Clear Output</source>
        <translation>清除输出</translation>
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
        <source>RESET</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Reset OutPut</source>
        <translation>重置输出</translation>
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
    <name>MsgBox</name>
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
    <name>ReadWriteOptionBox</name>
    <message>
        <source>Delete sence %1 ...</source>
        <translation>删除场景 %1 ...</translation>
    </message>
    <message>
        <source>Delete sence %1 failed !</source>
        <translation>删除场景 %1 失败！</translation>
    </message>
    <message>
        <source>Delete sence %1 successfully !</source>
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
        <source>Slot %1</source>
        <translation>位置 %1</translation>
    </message>
    <message>
        <source>Saving ... %1%</source>
        <translation>保存中 ... %1%</translation>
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
        <source>Invalid scene file !</source>
        <translation>无效的场景文件！</translation>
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
        <source>Select sence files ...</source>
        <translation>选择多个场景文件 ...</translation>
    </message>
</context>
<context>
    <name>SceneSelector</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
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
        <source>Connected</source>
        <translation>已连接</translation>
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
        <source>Disconnect</source>
        <translation>未连接</translation>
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
        <source>Load Scene From File</source>
        <translation>从文件加载场景</translation>
    </message>
    <message>
        <source>Load Whole Scene</source>
        <translation>加载全部场景</translation>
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
        <source>Save Scene To File</source>
        <translation>保存场景到文件</translation>
    </message>
    <message>
        <source>Save Whole Scene</source>
        <translation>保存全部场景</translation>
    </message>
</context>
<context>
    <name>UnitAccess</name>
    <message>
        <source>The unit is in use by another program. Close it there, and this program will take the unit over.</source>
        <translation>设备正被另一个程序使用。请在那里关闭它，本程序随后会接管设备。</translation>
    </message>
</context>
</TS>
