// The edit-field hook's own codes, executed on a hook in hand (the session test drives the same
// hook through the test server): picture now or at the next load, password masking, the masked
// entry, the frame, whole selection, the exit direction's answer, and the codes only logged.
#include "remote/hooks/widget_links.h"
#include "fieldtest.h"

#include "lib_base/picture.h"
#include "lib_base/variant.h"
#include "remote/entry/accessibleget.h"
#include "remote/entry/gethook.h"
#include "remote/hooks/ensurevisible.h"
#include "remote/messages/all_messages.h"

#include <gtest/gtest.h>

namespace {

struct HookInHand {
    FieldForm form;
    std::unique_ptr<TTerminalMessageHook> session;
    TGetHook* hook;
    TGet* field;
    HookInHand() {
        session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, &form.window, QStringLiteral("TESTE"),
                                                         QStringList(), QString());
        hook = new TGetHook(5, nullptr, session.get());
        hook->setParentWindow(0);
        field = hook->field();
    }
    ~HookInHand() {
        session.reset();
        pump(10);  // the field's deferred deletion
    }
    template <class M>
    void exec(M& message) {
        hook->ExecMessage(&message);
    }
    void value(const char* text) {
        MESSAGE_ZR_UPDATECLIENTVALUE m(5);
        m.value.setString(text);
        exec(m);
    }
};

TEST(GetHook, MadeWithItsFieldInTheSessionsWindow) {
    HookInHand h;
    ASSERT_NE(h.field, nullptr);
    EXPECT_EQ(h.field->parentWidget(), &h.form.window);
    EXPECT_EQ(h.hook->serverValue().maxLength(), kGetValueLength);
    EXPECT_EQ(h.field->fieldSettings(), &h.session->dateSettings());
}

TEST(GetHook, PictureAtTheNextLoadOrAtOnce) {
    HookInHand h;
    MESSAGE_ZR_SETPICTURE later(5);
    later.picture = "@! XXXX";
    h.exec(later);
    EXPECT_EQ(h.field->pictureText(), QStringLiteral("@! XXXX"));
    h.value("abcd");
    EXPECT_EQ(h.field->text(), QStringLiteral("ABCD"));
    MESSAGE_ZR_SETPICTURE2 now(5);
    now.picture = "XX-XX";
    h.exec(now);
    ASSERT_NE(h.field->getSys().Picture(), nullptr);
    EXPECT_STREQ(h.field->getSys().Picture()->PictureText().c_str(), "XX-XX");
}

TEST(GetHook, PasswordMaskedEntryFrameAndSelection) {
    HookInHand h;
    MESSAGE_ZR_SETPASSWORD password(5);
    password.password = true;
    h.exec(password);
    h.value("abc ");
    EXPECT_EQ(h.field->passwordChar(), '*');
    EXPECT_EQ(h.field->text().left(3), QStringLiteral("***"));
    password.password = false;
    h.exec(password);
    EXPECT_EQ(h.field->passwordChar(), 0);

    // the masked entry keeps every typed character as 'x'
    MESSAGE_ZR_GETLCALENDARIOPCP masked(5);
    masked.calendarOption = true;
    h.exec(masked);
    h.value("    ");
    ASSERT_TRUE(h.form.show());
    ASSERT_TRUE(h.form.focus(h.field));
    QTest::keyClick(h.field, Qt::Key_Home);
    QTest::keyClicks(h.field, QStringLiteral("ab"));
    h.field->commitEdit();
    EXPECT_STREQ(h.hook->serverValue().asString(), "xx  ");

    MESSAGE_ZR_SETNOBORDER frame(5);
    h.exec(frame);
    EXPECT_FALSE(h.field->hasFrame());
    h.field->deselect();
    MESSAGE_ZR_GETSELECTALL select(5);
    h.exec(select);
    EXPECT_EQ(h.field->selectedText(), h.field->text());
    EXPECT_EQ(h.field->cursorPosition(), 0);
}

TEST(GetHook, ExitDirectionAnswersZeroAndLoggedCodesChangeNothing) {
    HookInHand h;
    h.value("abc");
    MESSAGE_ZR_GETEXITDIR exitDir(5);
    exitDir.exitDir = 5;
    h.exec(exitDir);
    EXPECT_EQ(exitDir.exitDir, 0);
    const QString before = h.field->text();
    MESSAGE_ZR_GETCONVKEYS keys(5);
    MESSAGE_ZR_HASSRVBTNCLICK click(5);
    MESSAGE_ZR_SETBTNSTYLE style(5);
    MESSAGE_ZR_SETPOS pos(5);
    h.exec(keys);
    h.exec(click);
    h.exec(style);
    h.exec(pos);
    EXPECT_EQ(h.field->text(), before);
    // the hook knows no property
    EXPECT_FALSE(h.hook->setProperty(QStringLiteral("anything"), tVariant()));
}

}  // namespace

// ---- the scroll box, reached through its interface and the ensure-visible event ----

namespace {

class FakeScrollBox : public QObject, public TScrollBoxLink {
    Q_OBJECT
public:
    std::vector<QWidget*> added;
    std::vector<QWidget*> shown;
    bool event(QEvent* e) override {
        if (e->type() == TScrollBoxEnsureVisibleEvent::kType) {
            shown.push_back(static_cast<TScrollBoxEnsureVisibleEvent*>(e)->widget());
            return true;
        }
        return QObject::event(e);
    }
    void addControl(QWidget* w) override { added.push_back(w); }
    void ensureControlVisible(QWidget*) override {}
};

TEST(GetHook, ScrollBoxTakesTheButtonAndShowsTheField) {
    FieldForm form;
    FakeScrollBox box;
    TGet* d = form.add("", [](TValue& v) { v.setDate(encodeDate(2024, 1, 2)); }, false);
    d->setScrollBox(&box);
    d->loadValue();
    ASSERT_NE(d->buttonGet(), nullptr);
    EXPECT_EQ(box.added, std::vector<QWidget*>{d->buttonGet()});
    // asking for the field's place on the screen shows it first
    TAcessibleTGet accessible(d);
    (void)accessible.rect();
    EXPECT_EQ(box.shown, std::vector<QWidget*>{d});
}

}  // namespace

#include "hook_test.moc"

// The server's image dictionary (ZR_SETIMGDICT) names the side button's image by the button's
// kind: "tget_f3_calend" replaces the calendar's image that ZR_SETBMPNAME set.
TEST(GetHook, SideButtonImageFollowsTheServersImageDictionary) {
    HookInHand h;
    MESSAGE_ZR_UPDATECLIENTVALUE date(5);
    date.value.setDate(encodeDate(2024, 1, 2));
    h.exec(date);
    MESSAGE_ZR_GETHASBUTTON has(5);
    has.hasButton = true;
    h.exec(has);
    h.form.window.show();
    TButtonGet* b = h.field->buttonGet();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->kind(), int(TButtonGet::Calendar));
    auto imageOf = [](const char* name) {
        TButtonGet other(nullptr);
        other.setImage(QString::fromLatin1(name));
        return other.image().toImage();
    };
    ASSERT_NE(imageOf("BTCALEND"), imageOf("BTCALC"));
    MESSAGE_ZR_SETBMPNAME bitmap(5);
    bitmap.imageName = "BTCALEND";
    h.exec(bitmap);
    EXPECT_EQ(b->image().toImage(), imageOf("BTCALEND"));
    // the alias of another kind changes nothing; the calendar's own does
    auto& dictionary = application()->sessionTexts();
    dictionary[QStringLiteral("tget_f3_calc")] = QStringLiteral("btcalend");
    h.exec(bitmap);
    EXPECT_EQ(b->image().toImage(), imageOf("BTCALEND"));
    dictionary[QStringLiteral("tget_f3_calend")] = QStringLiteral("btcalc");
    h.exec(bitmap);
    EXPECT_EQ(b->image().toImage(), imageOf("BTCALC"));
    dictionary.erase(QStringLiteral("tget_f3_calc"));
    dictionary.erase(QStringLiteral("tget_f3_calend"));
}
