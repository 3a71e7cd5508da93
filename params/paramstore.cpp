/*
 * Keeps the one settings record of the process and hands out read-only copies of it. The first
 * GetPrintParam creates the record, makes the calling thread its owner and loads the settings. The
 * owner edits the live record, while other threads read snapshots that are replaced whole. One
 * recursive mutex guards the pointers and the owner id, but not the fields reached through a
 * returned raw pointer.
 */
#include "params/paramload.h"
#include "params/printparam.h"
#include "params/textutil.h"

#include "platform/programfolder.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// recursive: the first load runs under the lock and reaches the record through CurrentPrintParam
std::recursive_mutex g_recordMutex;
std::unique_ptr<PrintParam> g_record;
std::shared_ptr<const PrintParam> g_published;
// Has a meaning only while g_record is set; the default id matches no running thread.
std::thread::id g_owner;

// The caller holds g_recordMutex and is the owner.
void PublishLocked() {
    // Later edits of the live record do not show in this copy until the next publish.
    g_published = std::make_shared<const PrintParam>(*g_record);
}

} // namespace

// Empties these five texts and touches nothing else, whereas ReleasePrinterListEntry puts a fresh
// entry in place of the whole.
void InitPrinterListEntry(PrinterListEntry& entry) {
    entry.Name.clear();
    entry.PrinterSeries.clear();
    entry.HeadManufacturer.clear();
    entry.OneDropVol.clear();
    entry.File.clear();
}

void ReleasePrinterListEntry(PrinterListEntry& entry) {
    entry = PrinterListEntry{};
}

void ReleaseFeatherSetting(FeatherSetting& setting) {
    setting.FeatherLinesList.clear();
    setting.FeatherLinesList.shrink_to_fit();
}

PrintParam::PrintParam() {
    auto folder = platform::ProgramFolder() / "test";
    TestFolderPath = folder.string();
    // With an error code, create_directories does not throw for a folder it cannot make, so the
    // record is still built. A folder that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec); // a failure shows later, where files are written
}

PrintParam::~PrintParam() = default;

bool IsLanguageChs(const PrintParam& record) {
    // The test for a negative index matters: without it, a Language of -1 could match a list that
    // lacks CHS. With the list ENG, CHS the index is 1, and only Language 1 gives true.
    int chs = FindStringInList(record.LanguageList, "CHS");
    return chs >= 0 && record.SystemSettings.Language == chs;
}

PrintParam* GetPrintParam() {
    std::lock_guard lock(g_recordMutex);
    if (!g_record) {
        // Record and owner must be set before LoadParam, which finds the record through
        // CurrentPrintParam and publishes on the owner thread only. Other threads wait at the lock
        // until the load is over.
        g_record = std::make_unique<PrintParam>();
        g_owner = std::this_thread::get_id();
        // the load's result is for start-up to judge (LoadParam); the record exists either way
        LoadParam();
        // Covers a load that published nothing, so a snapshot exists whenever the record does.
        if (!g_published)
            PublishLocked();
    }
    return g_record.get();
}

void DestroyPrintParam(PrintParam* record) {
    std::lock_guard lock(g_recordMutex);
    // A null or foreign pointer is ignored. Snapshots already handed out live on through their
    // shared_ptr, and the next GetPrintParam starts afresh with its caller as owner.
    if (!record || record != g_record.get())
        return;
    g_record.reset();
    g_published.reset();
    g_owner = {};
}

std::shared_ptr<const PrintParam> PrintParamSnapshot() {
    std::lock_guard lock(g_recordMutex);
    // The owner gets a new copy with its latest edits on each call. Another thread gets the last
    // published one, since copying while the owner edits would be a data race.
    if (!g_record)
        GetPrintParam();
    else if (std::this_thread::get_id() == g_owner)
        PublishLocked();
    return g_published;
}

bool PublishPrintParam() {
    std::lock_guard lock(g_recordMutex);
    if (!g_record || std::this_thread::get_id() != g_owner)
        return false;
    PublishLocked();
    return true;
}

bool OnPrintParamOwnerThread() {
    std::lock_guard lock(g_recordMutex);
    // Without a record any thread passes, as it would become the owner by creating one.
    return !g_record || std::this_thread::get_id() == g_owner;
}

PrintParam* CurrentPrintParam() {
    std::lock_guard lock(g_recordMutex);
    return g_record.get();
}

bool ClearParamLists() {
    PrintParam* p = CurrentPrintParam();
    // No record means nothing to clear, which counts as success.
    if (!p)
        return true;
    p->PrinterList.clear();
    p->LanguageList.clear();
    p->CfgFileList.clear();

    auto& m = p->PrintModeLists;
    // Each braced group needs one element type, so lists of other types have loops of their own. A
    // list left out here would keep its old values.
    for (auto* list : {&m.ResolutionList, &m.PassList, &m.SpeedList, &m.SpeedDisplayList, &m.TotalSpeedList,
                       &m.TotalSpeedListFor2Bits, &m.DirectionList, &m.StripPosList, &m.OriginPrintStyleList,
                       &m.InkLevelValidList, &m.TightenPaperList})
        list->clear();
    for (auto* list : {&m.StripWidthList, &m.TestDexDataList, &m.InkLevelBitList})
        list->clear();
    for (auto& entry : m.TightenPaperTable)
        entry.clear();

    auto& ms = p->MachineSettings;
    auto& h = ms.HeadArrangement;
    h.HeadArrayOrder.clear();
    h.OilHeadsParam.clear();
    for (auto* list : {&h.HeadPrintInkOrder, &h.HeadLevelList, &h.IsPrinted, &h.JetTemp, &h.MergeBit,
                       &h.OilHeadIndexList, &ms.Temperature})
        list->clear();
    h.HeadHoriPosList.clear();
    h.HeadVerPosList.clear();

    auto& v = ms.VoltageAndInk;
    for (auto* list : {&v.Voltage, &v.VoltBit, &v.VoltageLowA, &v.VoltageLowB})
        list->clear();
    v.VoltCorrectionValue.clear();
    v.InkTypeList.clear();
    for (auto& group : v.VCVForInkList)
        group.clear();

    for (auto* list : {&ms.PaperPosList, &ms.PaperWidthList, &ms.MultiTaskGapHoriList, &ms.TaskGapHoriList,
                       &ms.XSpeed, &ms.YSpeed})
        list->clear();

    auto& c = ms.Calibration;
    // The groups are emptied one by one, so each table keeps its number of groups.
    for (auto* table :
         {&c.HoriPositiveErr, &c.HoriNagetiveErr, &c.HoriPositiveErr01, &c.HoriNagetiveErr01,
          &c.HoriPositiveErr02, &c.HoriNagetiveErr02, &c.HoriPositiveErr03, &c.HoriNagetiveErr03,
          &c.HoriPositiveErr01_2bit, &c.HoriNagetiveErr01_2bit, &c.HoriPositiveErr02_2bit,
          &c.HoriNagetiveErr02_2bit, &c.HoriPositiveErr03_2bit, &c.HoriNagetiveErr03_2bit})
        for (auto& group : *table)
            group.clear();
    c.HoriTestHeightList.clear();
    for (auto* list : StepTables(c))
        list->clear();
    for (auto* list : {&c.VerErr, &c.VerOffset, &c.StepPass_FeatherLinesList})
        list->clear();
    c.StepForWholeFlat.clear();

    ms.FeatherSetting.FeatherLinesList.clear();
    ms.AutoFeeding.AFPartitionSwitch.clear();
    ms.AutoFeeding.AFPrintOriginPos.clear();
    return true;
}

// Four families of four variants, so the index is 4 * family + variant: StepPassRoller_CWC is 4 *
// 2 + 2 = 10. The pointers are good only as long as c.
std::array<IntList*, 16> StepTables(CalibrationRecord& c) {
    return {&c.StepPass,       &c.StepPassMicro,       &c.StepPassRoller,       &c.StepPassMicroRoller,
            &c.StepPass_CW,    &c.StepPassMicro_CW,    &c.StepPassRoller_CW,    &c.StepPassMicroRoller_CW,
            &c.StepPass_CWC,   &c.StepPassMicro_CWC,   &c.StepPassRoller_CWC,   &c.StepPassMicroRoller_CWC,
            &c.StepPass_CWKWC, &c.StepPassMicro_CWKWC, &c.StepPassRoller_CWKWC, &c.StepPassMicroRoller_CWKWC};
}

void ResetDbPrintAdjust() {
    PrintParam* p = CurrentPrintParam();
    if (!p)
        return;
    // Changes the record only; a file or snapshot follows with the next save or publish.
    auto& m = p->MachineSettings;
    for (auto* v :
         {&m.DbPrtShiftLR, &m.DbPrtShiftUpDown, &m.DbPrtRotateLUp, &m.DbPrtRotateRUp, &m.DbPrtShiftLR_Real,
          &m.DbPrtShiftUpDown_Real, &m.DbPrtRotateLUp_Real, &m.DbPrtRotateRUp_Real})
        *v = 0;
}
