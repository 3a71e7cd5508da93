/*
 * Looks up interface texts by number in two layers: a replaceable language table and, beneath it,
 * a built-in Chinese table fixed at compile time. LoadString asks the language table first and
 * falls back to LoadBaseString for an id it lacks, so a partial translation still shows a text
 * wherever the built-in table has one. SetLanguageTable replaces the upper layer as a whole, and a
 * shared mutex lets lookups run side by side but not during the replacement.
 */
#include "res/strings.h"

#include "res/stringids.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace res {

namespace {

// Menu and tool-bar texts sit above the 16-bit ids: the item of a command at kMenuTexts + its command
// id, the popups of the main menu at kPopupTexts + their number.
constexpr int kMenuTexts = 0x10000;
// The two bases are 0x10000 apart, so menu and popup ids cannot meet as long as command ids stay
// below 0x10000. Command 32778 (0x800A) has its text at 0x1800A, and popup 7 has its text at
// 0x20007.
constexpr int kPopupTexts = 0x20000;

// Sorted by id.
constexpr StringEntry kChinese[] = {
    {7, "是否取消当前打印任务！"},
    {8, "是否确定复位！"},
    {10, "任务保存出错！"},
    {11, "获取UV灯状态失败"},
    {15, "打印任务中指定的文件不存在！原文件可能已经被删除或更改名称！"},
    {18, "水平份数"},
    {19, "镜像模式"},
    {20, "文件长度错误"},
    {22, "复制打印份数大于介质数目！"},
    {27, "多份测料功能不支持色条打印！"},
    {29, "机器是否断电？\n是：机器断电、防撞保护启动\n否：计算机断电、USB线脱落、取消打印"},
    {45, "原点打印"},
    {46, "色条"},
    {47, "跳白"},
    {48, "自动闪喷"},
    {136, "缓冲区大小不能被线程数整除"},
    {kRipOpenError, "打开Rip文件错误"},
    {kRipHeaderError, "Rip文件头错误"},
    {141, "打印"},
    {142, "打印"},
    {143, "取消"},
    {144, "复位"},
    {148, "测试"},
    {149, "水平测试"},
    {150, "垂直检查"},
    {151, "双向测试"},
    {152, "步进测试"},
    {157, "任务名"},
    {158, "状态"},
    {159, "颜色"},
    {160, "打印方式"},
    {163, "尺寸(毫米)"},
    {164, "装载打印任务错误"},
    {165, "PASS"},
    {168, "方向"},
    {171, "预计剩余时间"},
    {173, "竖直份数"},
    {175, "暂停"},
    {176, "继续"},
    {186, "速度"},
    {kTaskReady, "就绪"},
    {kTaskPrinting, "打印"},
    {kTaskHeld, "挂起"},
    {kStateOffline, "未联机"},
    {kStateReady, "就绪"},
    {kStateMoving, "移动"},
    {kStateMeasuring, "测料"},
    {kStateCleaning, "冲洗"},
    {kStateFlashing, "闪喷"},
    {kStatePrinting, "打印"},
    {kStatePaused, "暂停"},
    {kPromptNotAllowed, "功能无效!"},
    {204, "请先选择一个打印作业 ！"},
    {205, "打印份数错数 ！"},
    {206, "不能同时选择跳白功能和加色条功能 ！"},
    {207, "打印作业的颜色数不等于喷头的颜色数 ！"},
    {209, "打印作业的宽度越界 ！"},
    {219, "喷孔状态"},
    {220, "喷头偏斜"},
    {222, "角度测试"},
    {224, "文件分辨率"},
    {263, "前压梁控制"},
    {264, "抬起"},
    {265, "落下"},
    {266, "设置"},
    {989, "号介质宽度小于图像宽度！"},
    {4120, "无镜像"},
    {4121, "水平镜像"},
    {4147, "图像宽度大于介质宽度!\n是否需要打印?"},
    {4152, "打印文件已被修改,请重新读入此文件."},
    {4163, "平板"},
    {4164, "卷材"},
    {4165, "所选择的文件无法使用此种打印模式"},
    {kStateMaintenance, "维护"},
    {kStateMediaPosition, "介质定位"},
    {4169, "PVC"},
    {4170, "Vinyl"},
    {kStateMoisturising, "保湿"},
    {4172, "自动保湿"},
    {4173, "灰度"},
    {4174, "工位1"},
    {4175, "工位2"},
    {4176, "双工位模式仅支持原点打印!"},
    {4180, "文件夹中已有文件，是否自动打印?\n是:自动打印\n否:取消自动打印功能(可以在系统设置界面中重新勾选)"},
    {4181, "文件打印中遇到问题，是否删除此文件？"},
    {4184, "选用覆盖打印功能时,无法使用跳白功能!"},
    {4185, "打印白色时,无法使用跳白功能!"},
    {4188, "打印介质缺料"},
    {4189, "废液罐液位信号有效"},
    {4190, "打印介质缺料,是否进行打印?"},
    {4191, "废液罐液位信号有效,是否进行打印?"},
    {4192, "X防撞信号有效,是否进行复位?"},
    {4193, "主墨罐缺墨"},
    {4194, "反向打印时无法使用续打功能"},
    {4196, "门开关信号有效,是否进行打印?"},
    {4200, "上一次打印时防撞启动,是否使用续打功能?"},
    {kStateBlankSkip, "跳白计算中"},
    {4203, "不支持当前打印方式"},
    {4204, "当前UV灯参数可能导致关灯位置过晚，是否继续打印?"},
    {kStateScraping, "刮墨"},
    {33000, "插值打印"},
    {41446, "UV灯闲置延时已到自动关闭UV灯！"},
    {57632, "删除被选对象\n删除"},
    {61712, "请输入一个整数。"},
    {61713, "请输入一个数字。"},
    {61714, "请输入一个在 %1 和 %2 之间的整数。"},
    {61716, "请输入不超过 %1 个字符。"},
    {62001, "层号"},
    {62002, "彩色"},
    {62003, "白色"},
    {62005, "羽化"},
    {62006, "羽化行数"},
    {62007, "正反向"},
    {62008, "正向"},
    {62009, "反向"},
    {62010, "确认切换？"},
    {62012, "请设置预存方案名称"},
    {62013, "灯光"},
    {62014, "半开"},
    {62015, "全开"},
    {62016, "全闭"},
    {62017, "半开(前)"},
    {62018, "单向全开"},
    {62020, "是"},
    {62021, "否"},
    {62024, "提示"},
    {62029, "重置"},
    {62031, "已打印"},
    {62302, "缺墨，已暂停打印"},
    {62303, "缺墨状态,是否仍进行打印?"},
    {kMenuTexts + 36, "左工具条(&L)"},
    {kMenuTexts + 38, "状态栏(&S)"},
    {kMenuTexts + 32778, "打印(&P)...\tCtrl+P"},
    {kMenuTexts + 32779, "取消(&C)...\tCtrl+C"},
    {kMenuTexts + 32780, "上"},
    {kMenuTexts + 32781, "下"},
    {kMenuTexts + 32782, "左"},
    {kMenuTexts + 32783, "右"},
    {kMenuTexts + 32784, "复位(&R)...\tCtrl+R"},
    {kMenuTexts + 32789, "校准"},
    {kMenuTexts + 32791, "喷嘴检查"},
    {kMenuTexts + 32792, "闪喷(&L)...\tCtrl+L"},
    {kMenuTexts + 32809, "汉语 Chinese(&C)"},
    {kMenuTexts + 32810, "英语 English(&E)"},
    {kMenuTexts + 32812, "简图预览(&B)"},
    {kMenuTexts + 32813, "粗略预览(&R)"},
    {kMenuTexts + 32814, "精细浏览(&O)"},
    {kMenuTexts + 32828, "自动设置(&A)"},
    {kMenuTexts + 32829, "暂停(&H)...\tCtrl+H"},
    {kMenuTexts + 32830, "继续(&K)...\tCtrl+K"},
    {kMenuTexts + 32855, "打印"},
    {kMenuTexts + 32856, "续打"},
    {kMenuTexts + 32858, "保存"},
    {kMenuTexts + 32861, "删除"},
    {kMenuTexts + 32863, "单色清洗(&D)"},
    {kMenuTexts + 32865, "保存参数至打印机"},
    {kMenuTexts + 32866, "从打印机恢复参数"},
    {kMenuTexts + 32868, "系统登陆"},
    {kMenuTexts + 32870, "返回(&B)...\tCtrl+B"},
    {kMenuTexts + 32873, "保存(&S)...\tCtrl+S"},
    {kMenuTexts + 32875, "平台检查"},
    {kMenuTexts + 32876, "角度校准"},
    {kMenuTexts + 32880, "墨路设置"},
    {kMenuTexts + 32885, "导出校准参数到文件"},
    {kMenuTexts + 32886, "从文件导入校准参数"},
    {kMenuTexts + 32892, "UV灯设置(&U)"},
    {kMenuTexts + 32894, "喷头倾斜检查2"},
    {kMenuTexts + 32896, "前压梁控制(&B)"},
    {kMenuTexts + 32898, "白色喷头设置(&W)"},
    {kMenuTexts + 32900, "电压设置(&V)"},
    {kMenuTexts + 32905, "横梁控制(&Z)"},
    {kMenuTexts + 32912, "裁切打印"},
    {kMenuTexts + 32917, "自动清洗(&P)"},
    {kMenuTexts + 32920, "刮墨控制(&S)"},
    {kMenuTexts + 32922, "弧弯玻璃设置(&A)"},
    {kMenuTexts + 32924, "Xaar382喷头控制(&X)"},
    {kMenuTexts + 32926, "X-Y向电机校准"},
    {kMenuTexts + 32928, "小车升降控制(&C)"},
    {kMenuTexts + 32934, "复合打印设置"},
    {kMenuTexts + 32937, "打印中小车自动上升"},
    {kMenuTexts + 32940, "双面打印"},
    {kMenuTexts + 32942, "双面打印微调"},
    {kMenuTexts + 32943, "PCIE Debug"},
    {kMenuTexts + 32946, "土耳其语 Turkish(&T)"},
    {kMenuTexts + 32948, "结束清洗"},
    {kMenuTexts + 32955, "理光喷头波形设置(&W)"},
    {kMenuTexts + 32959, "循环打印设置"},
    {kMenuTexts + 32961, "合并任务"},
    {kMenuTexts + 32963, "属性"},
    {kMenuTexts + 32964, "RV设置"},
    {kMenuTexts + 32969, "信息列表"},
    {kMenuTexts + 32970, "分层打印"},
    {kMenuTexts + 32979, "自动上下料控制"},
    {kMenuTexts + 57601, "打开(&O)...\tCtrl+O"},
    {kMenuTexts + 57606, "系统设置(&R)"},
    {kMenuTexts + 57664, "关于 Quillon(&A)..."},
    {kMenuTexts + 57665, "退出(&X)"},
    {kMenuTexts + 57667, "帮助主题(&H)"},
    {kMenuTexts + 59392, "工具栏(&T)"},
    {kPopupTexts + 0, "文件(&F)"},
    {kPopupTexts + 1, "查看(&V)"},
    {kPopupTexts + 2, "设置(&O)"},
    {kPopupTexts + 3, "打印(&P)"},
    {kPopupTexts + 4, "检查(&T)"},
    {kPopupTexts + 5, "清洗(&W)"},
    {kPopupTexts + 6, "系统(&S)"},
    {kPopupTexts + 7, "语言 Language"},
    {kFeedPulseLengthInvalid, "送料脉冲长度不大于0（请检查Y向每脉冲毫米数和送料比例校正），未送料。"},
    {kFeedDistanceTooLong, "送料距离对应的脉冲数超出板卡可接受的范围（0 至 2147483647），未送料。"},
    {DialogTextId(1043, 0), "请输入"},
    {DialogTextId(1043, 1), "确定"},
    {DialogTextId(1043, 2), "取消"},
    {DialogTextId(1047, 0), "校准"},
    {DialogTextId(1047, 1115), "下移"},
    {DialogTextId(1047, 1116), "1 喷孔检查"},
    {DialogTextId(1047, 1118), "2 喷头排列"},
    {DialogTextId(1047, 1134), "打印速度"},
    {DialogTextId(1047, 1138), "水平分辨率"},
    {DialogTextId(1047, 1141), "校准值"},
    {DialogTextId(1047, 1142), "微调值"},
    {DialogTextId(1047, 1170), "羽化行数"},
    {DialogTextId(1047, 1208), "归零"},
    {DialogTextId(1047, 1337), "Pass数"},
    {DialogTextId(1047, 1723), "上移"},
    {DialogTextId(1047, 1759), "校准改进"},
    {DialogTextId(1047, 1817), "<a>高级</a>"},
    {DialogTextId(1047, 1917), "基准值"},
    {DialogTextId(1047, 1934), "3 倾斜检查"},
    {DialogTextId(1047, 1951), "打印介质"},
    {DialogTextId(1047, 1953), "灰度值"},
    {DialogTextId(1047, 1954), "应用"},
    {DialogTextId(1047, 1957), "4 步进测试"},
    {DialogTextId(1047, 1959), "6 水平测试"},
    {DialogTextId(1047, 1960), "7 白色水平测试"},
    {DialogTextId(1047, 1961), "5 垂直测试"},
    {DialogTextId(1047, 1972), "复制到"},
    {DialogTextId(1047, 1973), "复制到"},
    {DialogTextId(1047, 1977), "垂直测试参数"},
    {DialogTextId(1047, 1978), "水平测试参数"},
    {DialogTextId(1047, kStaticTexts + 0), "步进测试参数"},
    {DialogTextId(1047, kStaticTexts + 1), "(象素)"},
    {DialogTextId(1047, kStaticTexts + 2), "(毫米)"},
    {DialogTextId(1047, kStaticTexts + 3), "全幅打底盖面"},
    {DialogTextId(1047, kStaticTexts + 4), "半幅打底盖面"},
    {DialogTextId(1047, kStaticTexts + 5), "彩白彩/白彩光油"},
    {DialogTextId(1047, kStaticTexts + 6), "彩白黑白彩"},
};

// LoadBaseString searches by halving, which would miss entries in a table out of order, so a
// misplaced entry stops the build. Named ids must sit where their values belong: kRipOpenError is
// 139 and therefore follows 136. Equal neighbours pass this check, and the search then finds the
// first of them, so a repeated id would hide its later text without any error.
static_assert(std::is_sorted(std::begin(kChinese), std::end(kChinese),
                             [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; }));

// Guards languageTable alone. Lookups take it shared and the replacement takes it exclusively;
// kChinese is constant and is read without it.
std::shared_mutex languageLock;
// Holds its own copies of the texts, so it does not depend on the table it was filled from staying
// in memory. It starts empty, which sends each lookup to the built-in texts.
std::map<int, std::string> languageTable;

} // namespace

// Ignores the language table and takes no lock. An unknown id gives an empty string, which a
// caller cannot tell from an entry whose text is empty.
std::string LoadBaseString(int id) {
    auto it = std::lower_bound(std::begin(kChinese), std::end(kChinese), id,
                               [](const StringEntry& e, int key) { return e.id < key; });
    // The search returns the first entry whose id is not below the one asked for, which need not
    // be a match: id 9 lands on the entry for 10 and gives an empty string. The end test must come
    // first, because an id above the last entry leaves nothing to look at.
    if (it == std::end(kChinese) || it->id != id)
        return {};
    return it->text;
}

// Returns a copy of the text, so the caller may keep it across a language change; it then still
// shows the old language until it is loaded again.
std::string LoadString(int id) {
    {
        std::shared_lock lock(languageLock);
        auto it = languageTable.find(id);
        // The copy is made while the shared lock is held, since a replacement may destroy the
        // stored string as soon as the lock is gone. An entry with an empty text counts as found
        // and does not fall back.
        if (it != languageTable.end())
            return it->second;
    }
    return LoadBaseString(id);
}

// Replaces the whole table and merges nothing: ids of the former language that the new table lacks
// fall back to the built-in text. An empty span therefore returns the program to Chinese.
void SetLanguageTable(std::span<const StringEntry> table) {
    std::map<int, std::string> copy;
    for (const StringEntry& e : table) {
        // A null text is skipped, as a string cannot be built from it, and its id falls back like
        // a missing one. When an id is repeated, the last text that is not null wins.
        if (e.text != nullptr)
            copy[e.id] = e.text;
    }
    // Taken only after the copy is complete, so lookups are not held up while the strings are
    // built and never see a half-filled table.
    std::unique_lock lock(languageLock);
    languageTable = std::move(copy);
}

// The span views the constant array itself, so it stays valid for the whole run and shows the
// built-in texts whatever language is set.
std::span<const StringEntry> BaseTable() {
    return kChinese;
}

} // namespace res
