// The program in English and in Turkish on the shipped demo machine: every window of the catalogue, the
// main window with its menus, bars and panes among them, shows only texts of the active language's table
// (exactly, or filled into one of its formats), no Chinese character anywhere, and every text whole in its
// control. A text the table lacks, a Chinese text left over, a text written into the code or one cut by a
// control too small for it would show up here.

#include "app/language.h"
#include "app/mainframe.h"
#include "app/stateview.h"
#include "dialogshots/dialogshots.h"
#include "dialogshots/windowcatalog.h"
#include "tasks/ripfilewriter.h"
#include "taskswin/taskview.h"
#include "tests/app/program_fixture.h"
#include "tests/support/demofolder.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QToolBox>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <set>

namespace {

// A text as the operator reads it: without the menu's key marks, its shortcut, its trailing dots or
// colon.
QString Normalised(QString text) {
    static const QRegularExpression chineseMark("\\(&.\\)");
    text.remove(chineseMark);
    text = text.section('\t', 0, 0);
    text.replace("&&", "\x01").remove('&').replace("\x01", "&");
    text = text.trimmed();
    while (text.endsWith("...") || text.endsWith(QChar(0x2026)) || text.endsWith(':') ||
           text.endsWith(QChar(0xFF1A))) {
        text.chop(text.endsWith("...") ? 3 : 1);
        text = text.trimmed();
    }
    return text;
}

// The texts of one language: the library's table, with its formats as patterns.
class LanguageTable {
public:
    explicit LanguageTable(const std::filesystem::path& library) {
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            ADD_FAILURE() << "cannot load " << library;
            return;
        }
        using TableFunction = const res::StringEntry* (*)(std::size_t*);
        auto function = reinterpret_cast<TableFunction>(dlsym(handle, app::kLanguageTableSymbol));
        std::size_t count = 0;
        const res::StringEntry* entries = function ? function(&count) : nullptr;
        static const QRegularExpression conversion(
            "%[-+ #0]*[0-9*]*(\\.[0-9*]+)?(hh|h|ll|l|L|z)?[diouxXeEfgGcs]");
        for (std::size_t i = 0; i < count; ++i) {
            const QString text = Normalised(ui::ToQString(entries[i].text));
            if (!text.contains(conversion)) {
                texts_.insert(text);
                continue;
            }
            QString pattern;
            qsizetype at = 0;
            for (auto match = conversion.globalMatch(text); match.hasNext();) {
                const auto m = match.next();
                pattern +=
                    QRegularExpression::escape(text.mid(at, m.capturedStart() - at).replace("%%", "%")) +
                    ".*";
                at = m.capturedEnd();
            }
            pattern += QRegularExpression::escape(text.mid(at).replace("%%", "%"));
            formats_.emplace_back(QRegularExpression::anchoredPattern(pattern),
                                  QRegularExpression::DotMatchesEverythingOption);
        }
        dlclose(handle);
    }

    bool Has(const QString& shown) const {
        // a link label's word, wrapped in its link by the table or by the window
        if (Qt::mightBeRichText(shown) && Has(QTextDocumentFragment::fromHtml(shown).toPlainText()))
            return true;
        QString text = Normalised(shown);
        // a table text numbered on the screen ("White1")
        static const QRegularExpression trailingNumber("\\s*\\d+$");
        for (const QString& candidate : {text, QString(text).remove(trailingNumber)}) {
            if (texts_.count(candidate))
                return true;
            for (const auto& format : formats_) {
                if (format.match(candidate).hasMatch())
                    return true;
            }
        }
        return false;
    }

private:
    std::set<QString> texts_;
    std::vector<QRegularExpression> formats_;
};

// A text in words: not a number, not an ink channel's name ("K", "Lc", "W3"), which the settings give.
bool InWords(const QString& text) {
    static const QRegularExpression channel("^[A-Z][a-z]?\\d*$");
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }) &&
           !channel.match(text.trimmed()).hasMatch();
}

bool MarkedAsData(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(ui::kDataTextProperty).toBool())
            return true;
    }
    return false;
}

void AddMenu(const QMenu* menu, QStringList& texts);

void AddActions(const QList<QAction*>& actions, QStringList& texts) {
    for (const QAction* action : actions) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        texts << action->text();
        if (action->menu())
            AddMenu(action->menu(), texts);
    }
}

void AddMenu(const QMenu* menu, QStringList& texts) {
    texts << menu->title();
    AddActions(menu->actions(), texts);
}

// The menu keys that two items of one menu (or two menus of the bar) share: the key then only moves
// between them instead of choosing.
QStringList SharedKeys(const QString& where, const QList<QAction*>& actions) {
    QStringList shared;
    std::map<QChar, QString> taken;
    static const QRegularExpression mark("&([^&])");
    for (const QAction* action : actions) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        const auto m = mark.match(QString(action->text()).replace("&&", ""));
        if (m.hasMatch()) {
            const QChar key = m.captured(1).at(0).toLower();
            if (const auto [at, fresh] = taken.emplace(key, action->text()); !fresh)
                shared << where + ": \"" + at->second + "\" and \"" + action->text() + "\"";
        }
        if (action->menu())
            shared << SharedKeys(action->text(), action->menu()->actions());
    }
    return shared;
}

// The texts a window shows: titles, labels, buttons, group titles, list entries, tab, folder and column
// headings and menus; not what edits hold, nor table cells, nor controls marked as showing data.
QStringList ShownTexts(QWidget& window) {
    QStringList texts{window.windowTitle()};
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(&window) || MarkedAsData(w))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            texts << group->title();
        else if (auto* dock = qobject_cast<QDockWidget*>(w))
            texts << dock->windowTitle();
        else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        } else if (auto* box = qobject_cast<QToolBox*>(w)) {
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
        } else if (auto* menuBar = qobject_cast<QMenuBar*>(w)) {
            AddActions(menuBar->actions(), texts);
        }
        if (auto* header = qobject_cast<QHeaderView*>(w);
            header && header->model() && header->orientation() == Qt::Horizontal) {
            for (int c = 0; c < header->model()->columnCount(); ++c) {
                if (!header->isSectionHidden(c))
                    texts << header->model()->headerData(c, Qt::Horizontal).toString();
            }
        }
    }
    return texts;
}

// The task list's cells that show the program's words rather than the job's data: the state, the speed,
// the direction and the mirror mode.
void AddTaskGridWords(QWidget& window, QStringList& texts) {
    for (const auto* grid :
         window.findChildren<QTableWidget*>(QString::number(taskswin::CTaskView::kGridId))) {
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column : {2, 7, 8, 13})
                if (const QTableWidgetItem* item = grid->item(row, column))
                    texts << item->text();
    }
}

// Every text of a window, data too: edits, table cells, tool tips.
QStringList EveryText(QWidget& window) {
    QStringList texts = ShownTexts(window);
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window))
            continue;
        texts << w->toolTip();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            texts << edit->text();
        else if (auto* table = qobject_cast<QTableWidget*>(w))
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c)
                    if (const QTableWidgetItem* item = table->item(r, c))
                        texts << item->text();
    }
    return texts;
}

bool HasChinese(const QString& text) {
    static const QRegularExpression han("[\\x{3400}-\\x{9fff}\\x{f900}-\\x{faff}\\x{ff01}-\\x{ff5e}]");
    return text.contains(han);
}

// The width a text takes on one line, its key mark left out.
int TextWidth(const QFontMetrics& metrics, QString text) {
    text.replace("&&", "\x01").remove('&').replace("\x01", "&");
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The width of `w` that its parents up to the window leave to be seen; what a scroll area holds counts
// whole, as it scrolls into view.
int VisibleWidth(const QWidget* w, const QWidget* window) {
    QRect seen = w->rect();
    for (const QWidget* child = w; child != window && child->parentWidget(); child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            area && area->viewport() == parent)
            return w->width();
        seen.translate(child->pos());
        seen &= parent->rect();
    }
    return seen.width();
}

// The controls that cannot show their whole text: labels, buttons, check boxes, group titles, the items of
// lists and the column headings, each against the room its control gives it.
QStringList ClippedTexts(QWidget& window) {
    QStringList clipped;
    const auto check = [&](QWidget* w, const QString& text, int needed, int room) {
        // a control that its window or group cuts off shows less than its own room
        room -= w->width() - VisibleWidth(w, &window);
        if (!text.isEmpty() && needed > room)
            clipped << QString("%1 \"%2\": %3 px wide, room for %4")
                           .arg(w->metaObject()->className(), text)
                           .arg(needed)
                           .arg(room);
    };
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || w->width() <= 0)
            continue;
        const QFontMetrics metrics(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
                continue;
            if (label->wordWrap())
                check(w, label->text(), label->heightForWidth(label->contentsRect().width()),
                      label->contentsRect().height());
            else
                check(w, label->text(), TextWidth(metrics, label->text()),
                      label->contentsRect().width() - 2 * label->margin());
        } else if (auto* check_ = qobject_cast<QCheckBox*>(w)) {
            check(w, check_->text(), check_->sizeHint().width(), check_->width());
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            check(w, radio->text(), radio->sizeHint().width(), radio->width());
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // the style's frame and margins around the text, without its least width for buttons
            QStyleOptionButton option;
            option.initFrom(button);
            const QSize wide(1000, metrics.height());
            const int margins =
                w->style()->sizeFromContents(QStyle::CT_PushButton, &option, wide, w).width() - wide.width();
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            check(w, button->text(), TextWidth(metrics, button->text()) + margins + icon, button->width());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            check(w, group->title(), TextWidth(metrics, group->title()) + 8, group->width());
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable()) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            const int room =
                combo->style()
                    ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                    .width();
            for (int i = 0; i < combo->count(); ++i)
                check(w, combo->itemText(i), TextWidth(metrics, combo->itemText(i)), room);
        } else if (auto* header = qobject_cast<QHeaderView*>(w);
                   header && header->model() && header->orientation() == Qt::Horizontal) {
            for (int c = 0; c < header->model()->columnCount(); ++c) {
                const QString text = header->model()->headerData(c, Qt::Horizontal).toString();
                if (!header->isSectionHidden(c))
                    check(w, text, TextWidth(QFontMetrics(header->font()), text) + 8, header->sectionSize(c));
            }
        }
    }
    return clipped;
}

// The catalogue is walked in parts at the same time: part `p` of kParts takes every kParts-th window from
// the p-th on, first in English, then in Turkish.
constexpr int kParts = 4;

class Languages : public testsupport::ProgramTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        testsupport::CopyDemoMachine(folder);
        std::filesystem::create_directories(folder.Path() / "Works");
        raster_ = folder.Path() / "Works" / "sample.prn";
        const RipFileHeader header = MakeRipHeader(
            {.Colours = 4, .Width = 2000, .Lines = 1000, .XResolution = 720, .YResolution = 600});
        ASSERT_TRUE(WriteRipFile(raster_, header, RipPatternFiller(RipPattern::Bars, header)));
    }

    // The demo machine as shipped, started as the program starts.
    app::CMainFrame* Start() {
        app::CQuillonApp::Options options;
        options.instanceName = QString("quillon-languages-%1").arg(getpid());
        options.driverWaits = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
        options.frameWaits = testsupport::SimulatedMachineWaits();
        options.systemLanguage = [] { return app::kLangEnglish; };
        dialogshots::SetReadingPause(20);
        app_ = std::make_unique<app::CQuillonApp>(std::move(options));
        if (!app_->InitInstance())
            return nullptr;
        return app_->MainFrame();
    }

    testsupport::SimulatedMachine machine;
    testsupport::MessageBoxRecorder boxes;
    std::filesystem::path raster_;
};

TEST_P(Languages, EveryWindowShowsOnlyTextsOfTheActiveTable) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitForState(frame, machine::state::kReady));
    ASSERT_TRUE(windowcatalog::PrepareTask(*frame, raster_));
    const struct {
        int id;
        const char* library;
    } languages[] = {{app::kLangEnglish, app::kEnglishLibrary}, {app::kLangTurkish, app::kTurkishLibrary}};
    int checked = 0;
    for (const auto& language : languages) {
        ASSERT_TRUE(windowcatalog::WaitUntilReady(*frame)) << "the print before the switch did not end";
        frame->SwitchLanguage(language.id);
        ASSERT_TRUE(windowcatalog::PrepareTask(*frame, raster_)); // the new columns lost the selection
        const LanguageTable table(app::LibraryFolders().front() / app::LibraryFileName(language.library));
        EXPECT_EQ(SharedKeys("the menu bar", frame->menuBar()->actions()).join("\n").toStdString(), "");
        const auto& windows = windowcatalog::Windows();
        for (std::size_t i = static_cast<std::size_t>(GetParam()); i < windows.size(); i += kParts) {
            const auto& window = windows[i];
            SCOPED_TRACE(language.library + std::string(" ") + window.name.toStdString());
            const auto look = [&](QWidget& w) {
                QStringList texts = ShownTexts(w);
                AddTaskGridWords(w, texts);
                if (&w == frame) {
                    const auto* pane = frame->StateView();
                    texts << pane->StateText() << pane->Prompt() << pane->ProgressText()
                          << pane->TimeLeftText() << pane->Operation() << pane->Hint();
                }
                for (const QString& text : texts) {
                    if (InWords(text)) {
                        ++checked;
                        EXPECT_TRUE(table.Has(text)) << "not in the table: \"" << text.toStdString() << "\"";
                    }
                }
                for (const QString& text : EveryText(w))
                    EXPECT_FALSE(HasChinese(text)) << "Chinese: \"" << text.toStdString() << "\"";
                for (const QString& text : ClippedTexts(w))
                    ADD_FAILURE() << "cut: " << text.toStdString();
            };
            // a dialog with tabs is looked at tab by tab, as the operator opens them
            const bool shown = windowcatalog::ShowWindow(*frame, window, [&](QWidget& w) {
                auto* tabs = &w == frame ? nullptr : w.findChild<QTabWidget*>();
                if (!tabs || !tabs->isVisibleTo(&w))
                    return look(w);
                for (int page = 0; page < tabs->count(); ++page) {
                    SCOPED_TRACE("tab " + std::to_string(page));
                    tabs->setCurrentIndex(page);
                    QApplication::processEvents();
                    look(w);
                }
            });
            EXPECT_TRUE(shown) << "the window did not come up";
        }
    }
    EXPECT_GT(checked, 600 / kParts) << "the walk saw the windows' texts";
    // boxes the walk brought up (a print's questions) are answered; they are in the language too
    for (const auto& box : boxes.Shown()) {
        EXPECT_FALSE(QString::fromStdString(box.text).contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")))
            << box.text;
    }
}

INSTANTIATE_TEST_SUITE_P(CatalogueParts, Languages, ::testing::Range(0, kParts));

} // namespace
