// The earlier build's differences inside the client, each tried as both deliverables (the build
// variant set in-process): the numeric picture's decimal separator, the command line's keys, the
// release routing of a push button, the modal dialog's focus and debug lines, the grid's debug
// lines, the calendar's double click, Return on a closed tree node, the start-parameters form in a
// remote desktop session, the line reader's UTF-8 mark and the connection-error line.
#include "tests/legacy/variant.h"

#include "windowstest.h"

#include "lib_base/getsys.h"
#include "lib_base/nanfor.h"
#include "lib_comm/connerror.h"
#include "remote/app/commandline.h"
#include "remote/app/startforms.h"
#include "remote/controls/calendar.h"
#include "remote/controls/tsay.h"
#include "remote/controls/ttree.h"
#include "remote/entry/tgrid.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/tdialog.h"
#include "tests/lib_base/test_seam.h"
#include "tests/remote/controls/calendarview.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

bool earlier(BuildVariant v) { return v == BuildVariant::R11572; }

// The trace on, with the client log in a scratch folder, for the life of the object; the lines
// of the toolkit's logging categories are collected too.
class TraceOn {
public:
    TraceOn() {
        testApp();
        setAppSeam(&m_seam);  // in place of the application, which may have been made just now
        m_seam.flagsA = appflags::Trace;
        m_seam.openLog();
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (s_lines) s_lines->push_back(text.toStdString());
        });
    }
    ~TraceOn() {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
        m_seam.log.reset();
        setAppSeam(&testApp());
    }
    TraceOn(const TraceOn&) = delete;
    TraceOn& operator=(const TraceOn&) = delete;

    std::string log() const {
        std::ifstream in(m_seam.dir + TLogFile::FileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool logged(const std::string& text) const {
        for (const std::string& line : m_lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

private:
    TestSeam m_seam;
    std::vector<std::string> m_lines;
    QtMessageHandler m_previous = nullptr;
    static inline std::vector<std::string>* s_lines = nullptr;
};

// A window hook that records the input its window offers it, and takes none.
class RecordingHook : public FakeWindowHook {
public:
    using FakeWindowHook::FakeWindowHook;
    bool offerWindowInput(QEvent* event) override {
        offered.push_back(event->type());
        return false;
    }
    std::vector<QEvent::Type> offered;
};

// A widget of that class filling a shown window.
template <class W>
W* shownIn(QWidget& window, QSize size) {
    window.resize(size);
    auto* w = new W(&window);
    w->setGeometry(0, 0, size.width(), size.height());
    window.show();
    return w;
}

TEST(EarlierBuild, NumericSeparatorOfDecimalMode2) {
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        for (int mode : {0, 1, 2}) {
            double number = 1.5;
            TGetSys get;
            get.SetDecimalMode(mode);
            get.SetVar(&number, 'N');
            get.SetPicture("@E 9,999.99");
            char buffer[64] = "";
            get.GetDisplayText(buffer, sizeof buffer);
            const char comma = mode == 0 || (mode == 2 && !earlier(v)) ? ',' : '.';
            EXPECT_EQ(get.GetDecimalPoint(), comma) << buildName(v) << " mode " << mode;
        }
    }
}

// The keys of the command line as the two builds read them (the programs themselves are started
// in the program tests).
TEST(EarlierBuild, CommandLineKeys) {
    using V = std::vector<std::string>;
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        EXPECT_EQ(commandKeyAlias("1"), earlier(v) ? "1" : "P");
        EXPECT_EQ(commandKeyAlias("5"), earlier(v) ? "5" : "D");
        EXPECT_EQ(commandKeyAlias("T"), "T");
        EXPECT_EQ(isDebugKey("DX", "DX"), earlier(v));
        EXPECT_EQ(isDebugKey("DEBUGGER", "DEBUGGER"), earlier(v));
        EXPECT_TRUE(isDebugKey("D", "D"));
        EXPECT_TRUE(isDebugKey("DEBUG", "DEBUG"));
        EXPECT_EQ(isDebugKey("5", commandKeyAlias("5")), !earlier(v));
        EXPECT_FALSE(isDebugKey("XD", "XD"));
        EXPECT_EQ(multipleInstancesAllowed(V{"lf", "-14"}), !earlier(v));
        EXPECT_TRUE(multipleInstancesAllowed(V{"lf", "-M"}));
    }
}

// A mouse-button release on a push button goes to its window's hook in the later build only; on a
// label in both.
TEST(EarlierBuild, ReleaseOnAButtonRoutedOrNot) {
    testApp();
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        TEventBuffer buffer;
        RecordingHook hook(&buffer, 12);
        TModalDialog dialog(&hook, nullptr, Qt::Dialog);
        auto* button = new TButton(&dialog);
        auto* label = new TSay(&dialog);
        dialog.show();
        for (QWidget* target : {static_cast<QWidget*>(button), static_cast<QWidget*>(label)}) {
            hook.offered.clear();
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
            const bool routed = target == label || !earlier(v);
            EXPECT_EQ(hook.offered == std::vector<QEvent::Type>{QEvent::MouseButtonRelease}, routed)
                << buildName(v) << " " << target->metaObject()->className();
        }
    }
}

// Showing a modal dialog gives it the focus in the later build only; its activation is written to
// the trace in the later build only.
TEST(EarlierBuild, ModalDialogFocusAndItsDebugLines) {
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        TraceOn trace;
        TEventBuffer buffer;
        FakeWindowHook hook(&buffer, 12);
        QWidget owner;
        auto* edit = new QLineEdit(&owner);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        edit->setFocus();
        auto* dialog = new TModalDialog(&hook, nullptr, Qt::Dialog);
        auto* inside = new QLineEdit(dialog);
        inside->setFocusPolicy(Qt::StrongFocus);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
        waitFor([&] { return dialog->isActiveWindow(); }, 1000);
        if (earlier(v)) {
            deliverPosted();
            EXPECT_FALSE(dialog->hasFocus()) << buildName(v);
        } else {
            EXPECT_TRUE(waitFor([&] { return dialog->hasFocus(); })) << buildName(v);
        }
        dialog->hide();
        deliverPosted();
        delete dialog;
        EXPECT_EQ(trace.log().find("[  12] Recebeu foco") != std::string::npos, !earlier(v))
            << buildName(v) << "\n" << trace.log();
    }
}

// The grid's debug lines: written with the trace on in the later build, never in the earlier one.
TEST(EarlierBuild, TheGridsDebugLines) {
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        TraceOn trace;
        QWidget window;
        auto* grid = new TGrid(&window);
        for (int c = 0; c < 3; ++c) grid->gridModel()->addColumn(100 + c, QStringLiteral("C%1").arg(c), 60, 1, false);
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        grid->goColumn(2);
        EXPECT_EQ(trace.logged("LOGGRID-> QAbstractItemView::SelectItems"), !earlier(v)) << buildName(v);
        EXPECT_EQ(trace.logged("LOGGRID->ChangeCol("), !earlier(v)) << buildName(v);
    }
}

// A double click on a day: a click and a double click for the server in the later build; only the
// click in the earlier one (no double click reaches the hook, so nothing is sent for it).
TEST(EarlierBuild, CalendarDoubleClick) {
    testApp();
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        QWidget window;
        auto* cal = shownIn<ZrCalendEx>(window, QSize(300, 220));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        cal->setDate(QDate(2026, 3, 10));
        QAbstractItemView* view = dayTable(cal);
        ASSERT_NE(view, nullptr);
        // the toolkit activates a day on a double click once it is the selected one
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, dayCell(cal, 12).center());
        QSignalSpy doubles(cal, &ZrCalendEx::dlbclicked);
        QSignalSpy dates(cal, &ZrCalendEx::changeDate);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, dayCell(cal, 12).center());
        EXPECT_EQ(cal->currentDate(), QDate(2026, 3, 12)) << buildName(v);
        EXPECT_EQ(cal->selection(), QList<QDate>{QDate(2026, 3, 12)});
        EXPECT_GE(dates.count(), 1);
        EXPECT_EQ(doubles.count() > 0, !earlier(v)) << buildName(v);
    }
}

// Return on a closed node with children opens it in the later build; the earlier leaves it closed.
TEST(EarlierBuild, ReturnOnAClosedTreeNode) {
    testApp();
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        QWidget window;
        auto* tree = shownIn<TTree>(window, QSize(400, 400));
        tree->addParentList({"0000000", "S1", "S", "Sob", "", ""});
        tree->addParentList({"S1", "C", "N", "c", "", ""});
        TTreeNode* s = tree->findNode("S1");
        ASSERT_NE(s, nullptr);
        tree->setFocus();
        tree->setCurrentItem(s);
        tree->collapseItem(s);
        ASSERT_FALSE(s->isExpanded());
        QTest::keyClick(tree, Qt::Key_Return);
        EXPECT_EQ(s->isExpanded(), !earlier(v)) << buildName(v);
    }
}

// The start-parameters form in a remote desktop session: the later build's documentation line
// below the groups, or the earlier build's red warning above them; the form 13 pixels taller in
// both, and the same in both outside such a session.
TEST(EarlierBuild, StartParametersFormInARemoteSession) {
    TApplication& app = testApp();
    const auto texts = [](const QWidget& form) {
        QStringList out;
        for (const QLabel* l : form.findChildren<QLabel*>())
            if (!l->text().isEmpty()) out << l->text();
        return out;
    };
    app.setRemoteSession(false);
    int plainHeight = 0;
    {
        TParametersForm plain;
        plainHeight = plain.height();
        EXPECT_FALSE(texts(plain).join("|").contains("Metaframes"));
    }
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        app.setRemoteSession(true);
        TParametersForm form;
        app.setRemoteSession(false);
        EXPECT_EQ(form.height(), plainHeight + 13) << buildName(v);
        auto* warning = form.findChild<QLabel*>(QStringLiteral("metaframesWarning"));
        const bool documentation = texts(form).join("|").contains("*Uso com Metaframes");
        EXPECT_EQ(documentation, !earlier(v)) << buildName(v);
        if (!earlier(v)) {
            EXPECT_EQ(warning, nullptr);
            continue;
        }
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(warning->text(), "Lumenfront não homologado para Metaframes");
        EXPECT_EQ(warning->alignment(), Qt::AlignCenter);
        EXPECT_EQ(warning->styleSheet(), "QLabel{font: bold; color: yellow; background-color: red;}");
        // above the three group boxes, below the picture
        auto* layout = form.layout();
        const int at = layout->indexOf(warning);
        EXPECT_EQ(at, 1);
        for (int i = at + 1; i < at + 4; ++i)
            EXPECT_TRUE(qobject_cast<QGroupBox*>(layout->itemAt(i)->widget())) << i;
    }
}

// A text file with the UTF-8 mark read line by line: the later build drops the mark and hands the
// lines out in the thread's code page, the earlier hands out the bytes as stored.
TEST(EarlierBuild, TheLineReadersUtf8Mark) {
    TestSeam seam;
    const std::string path = seam.dir + "marked.txt";
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF" "ma\xC3\xA7\xC3\xA3\r\nn\xC3\xA3o\r\n";
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        tNanFor reader;
        ASSERT_GT(reader.Open(path.c_str()), 0) << buildName(v);
        tString first, second;
        reader.ReadLn(first);
        reader.Skip(1);
        reader.ReadLn(second);
        if (earlier(v)) {
            EXPECT_EQ(reader.Mode(), 0);
            EXPECT_EQ(std::string(first.c_str()), "\xEF\xBB\xBF" "ma\xC3\xA7\xC3\xA3");
            EXPECT_EQ(std::string(second.c_str()), "n\xC3\xA3o");
        } else {
            EXPECT_EQ(reader.Mode(), 1);
            EXPECT_EQ(std::string(first.c_str()), "ma\xE7\xE3");  // the Western code page
            EXPECT_EQ(std::string(second.c_str()), "n\xE3o");
        }
        reader.Close();
    }
    setAppSeam(&testApp());
}

// A connection error is written to the trace as it is raised in the later build only; its text is
// the same in both.
TEST(EarlierBuild, TheConnectionErrorLine) {
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        TraceOn trace;
        const tConnnErrorException e(8, "here.cpp", 12);
        EXPECT_EQ(std::string(e.text()), "Erro de comunicacao: Erro de sincronismo");
        EXPECT_EQ(trace.log().find("tConnnErrorException (8:") != std::string::npos, !earlier(v))
            << buildName(v) << "\n" << trace.log();
    }
}

}  // namespace
