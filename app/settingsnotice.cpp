/*
 * Builds the messages about a refused settings file, missing sections or an unknown board type
 * from the main window's texts. An empty result means there is nothing to show. A notice's kind
 * and whether the program ends choose the pattern, and for a refusal WhyText first makes the
 * reason that goes into it.
 */
#include "app/settingsnotice.h"

#include "device/deviceinterface.h"
#include "params/settingslog.h"
#include "ui/text.h"

namespace app {

namespace {

// The main window's static texts of the settings notice.
enum NoticeText {
    // The texts are numbered on from 50, so an entry added in the middle would shift all later
    // ones.
    kRefused = 50,
    kFileMissing,
    kFileUnreadable,
    kNoListSection,
    kNoPrinterList,
    kEmptyPrinterList,
    kUtf16Text,
    kNulLine,
    kMissingSection,
    kMissingSections,
    kNotAFile,
    kTooLarge,
    kRefusedEnds,
    kMissingSectionEnds,
    kMissingSectionsEnds,
    kUnknownBoardType,
};

int TextId(int text) {
    return res::DialogTextId(res::kMainWindow, res::kStaticTexts + text);
}

int WhyTextNumber(LoadNotice::Why why) {
    using Why = LoadNotice::Why;
    switch (why) {
    case Why::FileMissing: return kFileMissing;
    case Why::FileUnreadable: return kFileUnreadable;
    case Why::NoListSection: return kNoListSection;
    case Why::NoPrinterList: return kNoPrinterList;
    case Why::EmptyPrinterList: return kEmptyPrinterList;
    case Why::NotAFile: return kNotAFile;
    case Why::TooLarge: return kTooLarge;
    }
    // Without a default case a compiler can warn about a reason that has no text; a value outside
    // the list reads as an unreadable file.
    return kFileUnreadable;
}

QString WhyText(const LoadNotice& notice) {
    // Held in a variable so that constData() stays valid for the Format calls below.
    const QByteArray why = ui::StaticText(res::kMainWindow, WhyTextNumber(notice.why)).toUtf8();
    if (notice.utf16)
        return ui::Format(TextId(kUtf16Text), why.constData());
    if (notice.nulLine > 0)
        return ui::Format(TextId(kNulLine), why.constData(), std::to_string(notice.nulLine).c_str());
    return QString::fromUtf8(why);
}

} // namespace

std::string SettingsNoticeText(const LoadNotice& notice, bool programEnds) {
    const char* file = notice.file.c_str();
    const char* printer = notice.printer.c_str();
    switch (notice.kind) {
    case LoadNotice::Kind::None: return {};
    case LoadNotice::Kind::Refused:
        return ui::Format(TextId(programEnds ? kRefusedEnds : kRefused), file,
                          WhyText(notice).toUtf8().constData())
            .toStdString();
    case LoadNotice::Kind::MissingSections:
        // One and two missing sections need separate patterns because the number of arguments
        // differs; any other count gives an empty text.
        if (notice.missing.size() == 1)
            return ui::Format(TextId(programEnds ? kMissingSectionEnds : kMissingSection), file,
                              notice.missing[0].c_str(), printer)
                .toStdString();
        if (notice.missing.size() == 2)
            return ui::Format(TextId(programEnds ? kMissingSectionsEnds : kMissingSections), file,
                              notice.missing[0].c_str(), notice.missing[1].c_str(), printer)
                .toStdString();
        return {};
    }
    return {};
}

// A PrinterIni of "0" stands for quillon.ini itself; "a.ini" gives "cfg/a.ini", followed by the
// printer's name in brackets.
std::string BoardTypePlace(const PrintParam& record) {
    const std::string& ini = record.SystemSettings.PrinterIni;
    return params::LoggedText(ini == "0" ? std::string("quillon.ini") : "cfg/" + ini) + " [" +
           params::LoggedText(CurrentPrinterName(record)) + "]";
}

// The temporary strings behind the c_str() calls last until the whole return expression is done,
// so Format can read them.
std::string UnknownBoardTypeText(const PrintParam& record) {
    const std::string& type = record.MachineSettings.OutputInterface;
    if (device::IsBoardType(type))
        return {};
    return ui::Format(TextId(kUnknownBoardType), params::LoggedText(type).c_str(),
                      BoardTypePlace(record).c_str())
        .toStdString();
}

} // namespace app
