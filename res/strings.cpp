#include "res/strings.h"

#include "res/stringids.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace res {

namespace {

// Sorted by id.
constexpr StringEntry kChinese[] = {
    {kTaskReady, "就绪"},         {kTaskPrinting, "打印"},
    {kTaskHeld, "挂起"},          {kStateOffline, "未联机"},
    {kStateReady, "就绪"},        {kStateMoving, "移动"},
    {kStateMeasuring, "测料"},    {kStateCleaning, "冲洗"},
    {kStateFlashing, "闪喷"},     {kStatePrinting, "打印"},
    {kStatePaused, "暂停"},       {kPromptNotAllowed, "功能无效!"},
    {kStateMaintenance, "维护"},  {kStateMediaPosition, "介质定位"},
    {kStateMoisturising, "保湿"}, {kStateBlankSkip, "跳白计算中"},
    {kStateScraping, "刮墨"},
};

static_assert(std::is_sorted(std::begin(kChinese), std::end(kChinese),
                             [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; }));

std::shared_mutex languageLock;
std::map<int, std::string> languageTable;

} // namespace

std::string LoadBaseString(int id) {
    auto it = std::lower_bound(std::begin(kChinese), std::end(kChinese), id,
                               [](const StringEntry& e, int key) { return e.id < key; });
    if (it == std::end(kChinese) || it->id != id)
        return {};
    return it->text;
}

std::string LoadString(int id) {
    {
        std::shared_lock lock(languageLock);
        auto it = languageTable.find(id);
        if (it != languageTable.end())
            return it->second;
    }
    return LoadBaseString(id);
}

void SetLanguageTable(std::span<const StringEntry> table) {
    std::map<int, std::string> copy;
    for (const StringEntry& e : table) {
        if (e.text != nullptr)
            copy[e.id] = e.text;
    }
    std::unique_lock lock(languageLock);
    languageTable = std::move(copy);
}

std::span<const StringEntry> BaseTable() {
    return kChinese;
}

} // namespace res
