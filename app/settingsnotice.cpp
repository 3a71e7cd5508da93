#include "app/settingsnotice.h"

#include "ui/text.h"

namespace app {

namespace {

// The main window's static texts of the settings notice.
enum NoticeText {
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
    }
    return kFileUnreadable;
}

QString WhyText(const LoadNotice& notice) {
    const QByteArray why = ui::StaticText(res::kMainWindow, WhyTextNumber(notice.why)).toUtf8();
    if (notice.utf16)
        return ui::Format(TextId(kUtf16Text), why.constData());
    if (notice.nulLine > 0)
        return ui::Format(TextId(kNulLine), why.constData(), std::to_string(notice.nulLine).c_str());
    return QString::fromUtf8(why);
}

} // namespace

std::string SettingsNoticeText(const LoadNotice& notice) {
    const char* file = notice.file.c_str();
    const char* printer = notice.printer.c_str();
    switch (notice.kind) {
    case LoadNotice::Kind::None: return {};
    case LoadNotice::Kind::Refused:
        return ui::Format(TextId(kRefused), file, WhyText(notice).toUtf8().constData()).toStdString();
    case LoadNotice::Kind::MissingSections:
        if (notice.missing.size() == 1)
            return ui::Format(TextId(kMissingSection), file, notice.missing[0].c_str(), printer).toStdString();
        if (notice.missing.size() == 2)
            return ui::Format(TextId(kMissingSections), file, notice.missing[0].c_str(),
                              notice.missing[1].c_str(), printer)
                .toStdString();
        return {};
    }
    return {};
}

} // namespace app
