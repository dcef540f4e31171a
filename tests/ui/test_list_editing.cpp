// Editing the selected moveable's animation list: Up, Down, Change and the StateID box, as the
// user drives them, and the rules by which the two text boxes read numbers.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "editor_support.h"
#include "anim/working.h"
#include "base/numbers.h"
#include "ui/TextNumbers.h"

// Each slot opens its own window through Start, and the checks compare Fake.Beeps and
// Fake.Messages against exact counts, so they rely on every new Editor starting with no beeps and
// no messages.
class TestListEditing : public WindowTest {
    Q_OBJECT

    // A window with moveable 0 selected; its animations have the StateIDs given.
    std::unique_ptr<Editor> Start(const std::vector<int16_t>& stateIDs) {
        // The set is written to the test's temporary directory and opened from that path, so the
        // window reads it the way it reads a user's file.
        auto e = std::make_unique<Editor>(WriteSet(SetWithStateIDs(stateIDs), dir_->path(), "s"));
        // Choosing the moveable fills AniLst but selects no line, as linesAfterSelection checks.
        e->SelectObject(0);
        return e;
    }

  private slots:
    void linesAfterSelection() {
        auto e = Start({2, 3, -1, 12});
        // A space follows "StateID" only for values of zero or more; a negative value sits against
        // the minus sign, e.g. -1 gives "StateID-1".
        QCOMPARE(Lines(e->List("AniLst")),
                 QStringList({"Animation 0 - StateID 2", "Animation 1 - StateID 3",
                              "Animation 2 - StateID-1", "Animation 3 - StateID 12"}));
        // With no line selected the StateID box stays disabled until a line is clicked.
        QCOMPARE(e->List("AniLst")->ListIndex(), -1);
        QVERIFY(!e->Get<QLineEdit>("StateID")->isEnabled());
    }

    void clickingALineFillsTheBoxes() {
        auto e = Start({-5, 3});
        QCOMPARE(e->List("AniLst")->item(0)->text(), QString("Animation 0 - StateID-5"));
        // Selecting a line fills StateID with that animation's value and AniID with the line's
        // position.
        e->SelectAnimation(0);
        QVERIFY(e->Get<QLineEdit>("StateID")->isEnabled());
        QCOMPARE(e->Get<QLineEdit>("StateID")->text(), QString("-5"));
        QCOMPARE(e->Get<QLineEdit>("AniID")->text(), QString("0"));
        e->SelectAnimation(1);
        QCOMPARE(e->Get<QLineEdit>("StateID")->text(), QString("3"));
        QCOMPARE(e->Get<QLineEdit>("AniID")->text(), QString("1"));
        QVERIFY(e->Fake.Messages.isEmpty());
    }

    // Down on line 0 of a fresh object whose animations 0 and 1 have the StateIDs 2 and 3.
    void downOnAFreshObject() {
        auto e = Start({2, 3, 4});
        e->SelectAnimation(0);
        e->Click("AniDown");
        const QStringList lines = Lines(e->List("AniLst"));
        // Lines keep the animation numbers they had before the move, so "Animation 1" now stands
        // first.
        QCOMPARE(lines[0], QString("Animation 1 - StateID 3"));
        QCOMPARE(lines[1], QString("Animation 0 - StateID 2"));
        QCOMPARE(lines[2], QString("Animation 2 - StateID 4"));
        QCOMPARE(e->List("AniLst")->ListIndex(), 1);
        // AniID shows the new position while StateID follows the moved animation, whose value is
        // 2.
        QCOMPARE(e->Get<QLineEdit>("AniID")->text(), QString("1"));
        QCOMPARE(e->Get<QLineEdit>("StateID")->text(), QString("2"));
        // AnimOrder holds, for each list position, the animation's original index: swapping
        // positions 0 and 1 of {0, 1, 2} gives {1, 0, 2}.
        QCOMPARE(e->Window->workingSet().AnimOrder, std::vector<int32_t>({1, 0, 2}));
        QCOMPARE(e->Fake.Beeps, 0);
    }

    void upThenDownRestores() {
        auto e = Start({2, 3, 4, 5});
        const QStringList before = Lines(e->List("AniLst"));
        e->SelectAnimation(2);
        e->Click("AniUp");
        QCOMPARE(e->List("AniLst")->ListIndex(), 1);
        QCOMPARE(e->List("AniLst")->item(1)->text(), QString("Animation 2 - StateID 4"));
        e->Click("AniDown");
        QCOMPARE(Lines(e->List("AniLst")), before);
        QCOMPARE(e->List("AniLst")->ListIndex(), 2);
        QCOMPARE(e->Get<QLineEdit>("AniID")->text(), QString("2"));
    }

    // Up on the first line and Down on the last only beep.
    void endsOnlyBeep_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("line");
        QTest::newRow("Up on line 0") << "AniUp" << 0;
        QTest::newRow("Down on the last line") << "AniDown" << 2;
    }
    void endsOnlyBeep() {
        QFETCH(QString, button);
        QFETCH(int, line);
        auto e = Start({2, 3, 4});
        e->SelectAnimation(line);
        const QStringList before = Lines(e->List("AniLst"));
        e->Click(qPrintable(button));
        QCOMPARE(e->Fake.Beeps, 1);
        QCOMPARE(Lines(e->List("AniLst")), before);
        QCOMPARE(e->List("AniLst")->ListIndex(), line);
        // A refused move leaves AnimOrder as the identity order.
        QCOMPARE(e->Window->workingSet().AnimOrder, std::vector<int32_t>({0, 1, 2}));
    }

    // Without a selected line Up, Down and Change do nothing; so on an object without
    // animations, whose list is empty.
    void nothingSelectedDoesNothing_data() {
        QTest::addColumn<int>("object");
        QTest::newRow("no line selected") << 0;
        // Moveable 2 has an empty list here, so the list has no line to select.
        QTest::newRow("object without animations") << 2;
    }
    void nothingSelectedDoesNothing() {
        QFETCH(int, object);
        auto e = Start({2, 3});
        e->SelectObject(object);
        const QStringList before = Lines(e->List("AniLst"));
        const std::vector<int32_t> order = e->Window->workingSet().AnimOrder;
        // A valid target is typed on purpose: the buttons must stay silent because no line is
        // selected, not because the text is bad.
        e->Get<QLineEdit>("AniID")->setText("1");
        // UpdateID is the Change button.
        for (const char* b : {"AniUp", "AniDown", "UpdateID"}) e->Click(b);
        QCOMPARE(e->Fake.Beeps, 0);
        QCOMPARE(Lines(e->List("AniLst")), before);
        QCOMPARE(e->Window->workingSet().AnimOrder, order);
        QVERIFY(e->Fake.Messages.isEmpty());
    }

    // Typing over the whole StateID text: each keystroke stores and the line follows; deleting
    // back to nothing keeps the last number and says why in the status bar.
    void typingStateID() {
        auto e = Start({2, 3});
        e->SelectAnimation(0);
        QLineEdit* box = e->Get<QLineEdit>("StateID");
        box->setFocus();
        // Selecting all means the first keystroke replaces the old "2" instead of appending to it.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_1);
        QCOMPARE(StoredStateID(*e, 0), int16_t{1});
        QCOMPARE(e->List("AniLst")->item(0)->text(), QString("Animation 0 - StateID 1"));
        QTest::keyClick(box, Qt::Key_2);
        // The second key appends, so the box holds "12" and 12 is stored at once.
        QCOMPARE(StoredStateID(*e, 0), int16_t{12});
        QCOMPARE(e->List("AniLst")->item(0)->text(), QString("Animation 0 - StateID 12"));
        QVERIFY(e->Fake.Messages.isEmpty());
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(StoredStateID(*e, 0), int16_t{1});
        QVERIFY(e->Fake.Messages.isEmpty());
        // The box is now empty. An empty box is refused, so the stored value stays 1 and the line
        // text is unchanged.
        QTest::keyClick(box, Qt::Key_Backspace);
        QVERIFY(e->Fake.Messages.isEmpty());
        // A refusal is reported in the status bar and by the box's "invalid" property, never in a
        // message box, which is why Messages stays empty.
        QCOMPARE(e->Get<QLabel>("StatusNote")->text(), QString("Only numbers allowed!"));
        QVERIFY(box->property("invalid").toBool());
        QCOMPARE(StoredStateID(*e, 0), int16_t{1});
        QCOMPARE(box->text(), QString());
        QCOMPARE(e->List("AniLst")->item(0)->text(), QString("Animation 0 - StateID 1"));
    }

    // Texts set into the StateID box: the value stored, or the message and nothing stored.
    void stateIDTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stored");  // 99999: refused
        // 99999 lies outside the int16_t range, so it can never match a value that was really
        // stored.
        const int refused = 99999;
        // Ties round to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
        QTest::newRow("2.5 to even") << "2.5" << 2;
        QTest::newRow("3.5 to even") << "3.5" << 4;
        QTest::newRow("-2.5 to even") << "-2.5" << -2;
        QTest::newRow("2.51 up") << "2.51" << 3;
        QTest::newRow("blanks around") << "  7  " << 7;
        QTest::newRow("plus sign") << "+8" << 8;
        QTest::newRow("minus zero point four") << "-0.4" << 0;
        QTest::newRow("exponent") << "1e2" << 100;
        QTest::newRow("largest") << "32767" << 32767;
        QTest::newRow("smallest") << "-32768" << -32768;
        // -32768.5 rounds to the even -32768, which still fits, whereas 32767.5 rounds up to 32768
        // and is refused.
        QTest::newRow("-32768.5 to even") << "-32768.5" << -32768;
        QTest::newRow("too large") << "32768" << refused;
        QTest::newRow("rounds to too large") << "32767.5" << refused;
        QTest::newRow("too small") << "-32769" << refused;
        QTest::newRow("empty") << "" << refused;
        QTest::newRow("letters") << "abc" << refused;
        // Unlike the AniID box, StateID needs the whole text, apart from surrounding blanks, to be
        // one number, so trailing letters, a second number or a comma are refused.
        QTest::newRow("number then letters") << "12abc" << refused;
        QTest::newRow("two numbers") << "1 2" << refused;
        QTest::newRow("comma") << "1,5" << refused;
        QTest::newRow("sign only") << "-" << refused;
        QTest::newRow("point only") << "." << refused;
        // 1e400 overflows a double and is refused.
        QTest::newRow("huge") << "1e400" << refused;
    }
    void stateIDTexts() {
        QFETCH(QString, text);
        QFETCH(int, stored);
        auto e = Start({2, 3});
        e->SelectAnimation(1);
        e->Get<QLineEdit>("StateID")->setText(text);
        QVERIFY(e->Fake.Messages.isEmpty());
        // The "invalid" property is set exactly when the text is refused.
        QCOMPARE(e->Get<QLineEdit>("StateID")->property("invalid").toBool(), stored == 99999);
        if (stored == 99999) {
            QCOMPARE(e->Get<QLabel>("StatusNote")->text(), QString("Only numbers allowed!"));
            QCOMPARE(StoredStateID(*e, 1), int16_t{3});
            QCOMPARE(e->List("AniLst")->item(1)->text(), QString("Animation 1 - StateID 3"));
        } else {
            QVERIFY(e->Fake.Messages.isEmpty());
            // The int16_t is widened to int so that it compares with the int column.
            QCOMPARE(int{StoredStateID(*e, 1)}, stored);
            // The expected line is built the way the list builds it: a space only before values of
            // zero or more.
            QCOMPARE(e->List("AniLst")->item(1)->text(), QString("Animation 1 - StateID") +
                                                             (stored >= 0 ? " " : "") +
                                                             QString::number(stored));
        }
        QCOMPARE(StoredStateID(*e, 0), int16_t{2});
    }

    // Change with the AniID text: the animation on line 1 moves to the target position.
    void changeTargets_data() {
        QTest::addColumn<QString>("text");
        // Four animations, so only targets 0 to 3 are valid; anything else beeps.
        QTest::addColumn<int>("target");  // -1: beep, nothing changes
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("1.5 to even") << "1.5" << 2;
        QTest::newRow("2.5 to even") << "2.5" << 2;
        // Change reads only the leading number after blanks, so "  3xyz" targets 3 where the
        // StateID box would refuse it.
        QTest::newRow("leading number") << "  3xyz" << 3;
        QTest::newRow("signed and exponent") << "+0.3e1" << 3;
        // -0.4 rounds to zero and so targets position 0.
        QTest::newRow("-0.4 gives 0") << "-0.4" << 0;
        QTest::newRow("same position") << "1" << 1;
        QTest::newRow("past the end") << "4" << -1;
        QTest::newRow("negative") << "-1" << -1;
        // 9999999999 does not fit in 32 bits, so PositionFromText gives nothing and Change beeps.
        QTest::newRow("beyond 32 bits") << "9999999999" << -1;
        QTest::newRow("huge exponent") << "1e400" << -1;
        QTest::newRow("huge negative") << "-1e400" << -1;
    }
    void changeTargets() {
        QFETCH(QString, text);
        QFETCH(int, target);
        auto e = Start({10, 11, 12, 13});
        e->SelectAnimation(1);
        const QStringList before = Lines(e->List("AniLst"));
        QLineEdit* aniID = e->Get<QLineEdit>("AniID");
        aniID->setText(text);
        e->Click("UpdateID");
        const QStringList after = Lines(e->List("AniLst"));
        if (target < 0) {
            QCOMPARE(e->Fake.Beeps, 1);
            QCOMPARE(after, before);
            QCOMPARE(e->List("AniLst")->ListIndex(), 1);
            // On a refusal the AniID text stays as typed rather than being reset to the line's
            // position.
            QCOMPARE(aniID->text(), text);
            QCOMPARE(e->Window->workingSet().AnimOrder, std::vector<int32_t>({0, 1, 2, 3}));
            return;
        }
        QCOMPARE(e->Fake.Beeps, 0);
        QStringList expected = before;
        expected.swapItemsAt(1, target);
        QCOMPARE(after, expected);
        QCOMPARE(e->List("AniLst")->ListIndex(), target);
        QCOMPARE(aniID->text(), QString::number(target));
        // The selection follows the moved animation, whose StateID is 11.
        QCOMPARE(e->Get<QLineEdit>("StateID")->text(), QString("11"));
        QVERIFY(e->Fake.Messages.isEmpty());
    }

    void changeThereAndBackRestores() {
        auto e = Start({10, 11, 12, 13});
        const QStringList before = Lines(e->List("AniLst"));
        e->SelectAnimation(0);
        QLineEdit* aniID = e->Get<QLineEdit>("AniID");
        aniID->setText("3");
        e->Click("UpdateID");
        QCOMPARE(e->List("AniLst")->item(3)->text(), QString("Animation 0 - StateID 10"));
        aniID->setText("0");
        e->Click("UpdateID");
        QCOMPARE(Lines(e->List("AniLst")), before);
    }

    // The list refresh rewrites only the lines whose text differs.
    void refreshTouchesOnlyChangedLines() {
        auto e = Start({1, 2, 3, 4, 5});
        e->SelectAnimation(3);
        // Persistent indexes are kept so the rows can still be read after the list changes.
        QList<QPersistentModelIndex> changed;
        connect(e->List("AniLst")->model(), &QAbstractItemModel::dataChanged, this,
                [&changed](const QModelIndex& from, const QModelIndex& to) {
                    for (int r = from.row(); r <= to.row(); ++r) changed << from.sibling(r, 0);
                });
        e->Click("AniUp");
        QStringList rows;
        for (const auto& i : changed) rows << QString::number(i.row());
        // A row may be signalled more than once; duplicates are dropped before the set of rows is
        // compared.
        rows.removeDuplicates();
        rows.sort();
        QCOMPARE(rows, QStringList({"2", "3"}));
        changed.clear();
        e->Get<QLineEdit>("StateID")->setText("40");
        // A StateID edit rewrites only the selected line, which is now row 2.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0].row(), 2);
    }

    // Edits live in the working set; the next selection stores them in the object set.
    void editsReachTheSetAtTheNextSelection() {
        auto e = Start({2, 3, 4});
        // The object set is copied first so that it can be shown to stay unchanged while the edits
        // live only in the working set.
        const std::vector<WadAnimation> original = e->Window->objectSet().WadData.Animations;
        e->SelectAnimation(2);
        e->Click("AniUp");
        e->Get<QLineEdit>("StateID")->setText("-9");
        QVERIFY(e->Window->objectSet().WadData.Animations == original);
        // Selecting another moveable stores the working order and values into the object set.
        e->SelectObject(1);
        const std::vector<WadAnimation>& stored = e->Window->objectSet().WadData.Animations;
        QVERIFY(stored[0] == original[0]);
        WadAnimation edited = original[2];
        edited.SetStateID(-9);
        // Position 1 now holds the old animation 2 with StateID -9; position 2 holds the old
        // animation 1.
        QVERIFY(stored[1] == edited);
        QVERIFY(stored[2] == original[1]);
        // The lines keep the numbers of the set as opened.
        e->SelectObject(0);
        // After the store the lines still carry the indices the animations had when the set was
        // opened, not their stored positions.
        QCOMPARE(Lines(e->List("AniLst")),
                 QStringList({"Animation 0 - StateID 2", "Animation 2 - StateID-9",
                              "Animation 1 - StateID 3"}));
    }

    // Enter in the position box runs Change; Alt+Up and Alt+Down in the animation list move the
    // selected animation as Up and Down do, beeping at the ends.
    void keyboard_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("line");
        // The order column lists original indices by position, separated by spaces.
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("beeps");
        QTest::newRow("Enter in AniID") << "enter 3" << 1 << "0 3 2 1" << 3 << 0;
        QTest::newRow("Alt+Up") << "alt-up" << 2 << "0 2 1 3" << 1 << 0;
        QTest::newRow("Alt+Down") << "alt-down" << 2 << "0 1 3 2" << 3 << 0;
        QTest::newRow("Alt+Up on the first line") << "alt-up" << 0 << "0 1 2 3" << 0 << 1;
        QTest::newRow("Alt+Down on the last line") << "alt-down" << 3 << "0 1 2 3" << 3 << 1;
    }
    void keyboard() {
        QFETCH(QString, keys);
        QFETCH(int, line);
        QFETCH(QString, order);
        QFETCH(int, selected);
        QFETCH(int, beeps);
        auto e = Start({10, 11, 12, 13});
        e->Window->activateWindow();
        // The window is made active before any keys are sent, so the key presses reach the widget
        // the test has focused.
        QVERIFY(QTest::qWaitForWindowActive(e->Window.get()));
        e->SelectAnimation(line);
        if (keys.startsWith("enter")) {
            QLineEdit* box = e->Get<QLineEdit>("AniID");
            box->setFocus();
            box->selectAll();
            // mid(6) drops "enter " and leaves the digits to type.
            QTest::keyClicks(box, keys.mid(6));
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            ListBox* list = e->List("AniLst");
            list->setFocus();
            QTest::keyClick(list, keys == "alt-up" ? Qt::Key_Up : Qt::Key_Down, Qt::AltModifier);
        }
        std::vector<int32_t> expected;
        for (const QString& i : order.split(' ')) expected.push_back(i.toInt());
        QCOMPARE(e->Window->workingSet().AnimOrder, expected);
        QCOMPARE(e->List("AniLst")->ListIndex(), selected);
        QCOMPARE(e->Get<QLineEdit>("AniID")->text(), QString::number(selected));
        QCOMPARE(e->Fake.Beeps, beeps);
    }

    // The number rules on their own, for the cases the boxes cannot show.
    void leadingNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("length");
        QTest::newRow("plain") << "42" << true << 42.0 << 2;
        // Length counts from the start of the text, leading blanks and the tab included: "
        // \t-3.25" is 7 characters.
        QTest::newRow("blanks and tab first") << " \t-3.25rest" << true << -3.25 << 7;
        QTest::newRow("fraction only") << ".5" << true << 0.5 << 2;
        QTest::newRow("trailing point") << "5." << true << 5.0 << 2;
        QTest::newRow("exponent") << "2E+2x" << true << 200.0 << 4;
        // An exponent is taken only when digits follow it, so "3e" and "3e-" read just the 3, with
        // length 1.
        QTest::newRow("e without digits") << "3e" << true << 3.0 << 1;
        QTest::newRow("e with sign only") << "3e-" << true << 3.0 << 1;
        // Underflow still counts as a number: 1e-400 is found with value 0 and the full length 6.
        QTest::newRow("tiny") << "1e-400" << true << 0.0 << 6;
        QTest::newRow("many zeros then digit")
            << "0.000000000000000000001e-330" << true << 0.0 << 28;
        // A sign, a point and an exponent without any digit is no number at all: nothing is found
        // and the length is 0.
        QTest::newRow("no digits") << "-.e5" << false << 0.0 << 0;
        QTest::newRow("letters") << "x1" << false << 0.0 << 0;
        // The comma ends the number, so only "1" is read.
        QTest::newRow("comma is no separator") << "1,5" << true << 1.0 << 1;
    }
    void leadingNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(double, value);
        QFETCH(int, length);
        // ReadLeadingNumber takes a std::string, so the QString is converted first.
        const std::string s = text.toStdString();
        const LeadingNumber n = ReadLeadingNumber(s);
        QCOMPARE(n.Found, found);
        QCOMPARE(n.Value, value);
        QCOMPARE(static_cast<int>(n.Length), length);
    }

    void roundHalfEven_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("rounded");
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("1.5") << 1.5 << 2.0;
        QTest::newRow("-0.5") << -0.5 << 0.0;
        QTest::newRow("-1.5") << -1.5 << -2.0;
        QTest::newRow("2.4999") << 2.4999 << 2.0;
        // 2147483647.5 rounds to the even 2147483648, one past the int32_t maximum, which is why
        // PositionFromText refuses that text.
        QTest::newRow("2147483647.5") << 2147483647.5 << 2147483648.0;
    }
    void roundHalfEven() {
        QFETCH(double, v);
        QFETCH(double, rounded);
        QCOMPARE(RoundHalfEven(v), rounded);
    }

    void positionBeyond32Bits() {
        QCOMPARE(PositionFromText("2147483647"), std::optional<int32_t>(2147483647));
        QCOMPARE(PositionFromText("2147483647.5"), std::optional<int32_t>());
        // -2147483647 - 1 writes the int32_t minimum without a literal that is too large for int.
        QCOMPARE(PositionFromText("-2147483648"), std::optional<int32_t>(-2147483647 - 1));
        // One below the minimum leaves the 32-bit range and gives no position.
        QCOMPARE(PositionFromText("-2147483649"), std::optional<int32_t>());
    }
};

// QTEST_MAIN creates the application and runs every private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestListEditing)
#include "test_list_editing.moc"
