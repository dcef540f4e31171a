// The Qt side of the platform services: the real message box and file dialogs, closed from a
// timer so the test never waits on a person.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/QtPlatformServices.h"

namespace {

// Runs inspect on the modal dialog once it is up, on every tick until inspect says it is done.
void WhenModal(std::function<bool(QWidget*)> inspect) {
    // The timer has no parent and is only freed through deleteLater once inspect reports done, so
    // each WhenModal call owns a timer of its own.
    auto* timer = new QTimer;
    // Ticks keep firing while the service call runs the dialog's own event loop, which is where
    // the polling happens.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        // Before the call has opened its dialog there is no modal widget yet, so the tick returns
        // and polls again.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !inspect(modal)) return;
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

}  // namespace

// Each test arms WhenModal before making the blocking call, because the call does not return until
// the timer's inspect closes the real dialog it opened.
class TestPlatformServices : public QObject {
    Q_OBJECT

  private slots:
    void messageBox() {
        QtPlatformServices services;
        QString title, text;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::Information;
        QList<QMessageBox::StandardButton> buttons;
        WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // An unexpected modal is closed and counted as done, so it cannot hang the test; the
            // captured values then keep their defaults and the comparisons below fail.
            if (!box) {
                w->close();
                return true;
            }
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            icon = box->icon();
            // Each button is recorded by its standard role, so the check below proves that Ok
            // alone is offered.
            for (QAbstractButton* b : box->buttons()) buttons << box->standardButton(b);
            // Clicking ends the box's loop so ShowMessage returns before the checks run.
            box->buttons().first()->click();
            return true;
        });
        // With PlainText format the markup is shown as typed, not rendered bold.
        services.ShowMessage("<b>not bold</b>", "Error");
        QCOMPARE(title, QString("Error"));
        QCOMPARE(text, QString("<b>not bold</b>"));
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(icon, QMessageBox::Critical);  // a failure unless said otherwise
        QCOMPARE(buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok}));
    }

    // The icon tells the kind of message.
    void messageIcons_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        // Kinds and icons travel through int columns; MessageKind(kind) casts back, so the error
        // row expects Critical.
        QTest::newRow("information") << int(MessageKind::Information)
                                     << int(QMessageBox::Information);
        QTest::newRow("warning") << int(MessageKind::Warning) << int(QMessageBox::Warning);
        QTest::newRow("error") << int(MessageKind::Error) << int(QMessageBox::Critical);
    }
    void messageIcons() {
        QFETCH(int, kind);
        QFETCH(int, icon);
        QtPlatformServices services;
        // -1 is left only if no message box was seen, and it matches no icon row.
        int shown = -1;
        WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                w->close();
                return true;
            }
            shown = box->icon();
            box->buttons().first()->click();
            return true;
        });
        services.ShowMessage("text", "Tessivane", MessageKind(kind));
        QCOMPARE(shown, icon);
    }

    // Each caption is a button; the first is the default, the last is what Escape chooses.
    void question_data() {
        // A press index picks a button by its caption in the list given to Ask, so on-screen order
        // does not matter.
        QTest::addColumn<int>("press");  // a button index, or -1 for Escape
        QTest::addColumn<int>("expected");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("middle") << 1 << 1;
        // Escape on a box of three captions returns 2, the index of Cancel.
        QTest::newRow("Escape") << -1 << 2;
    }
    void question() {
        QFETCH(int, press);
        QFETCH(int, expected);
        QtPlatformServices services;
        QStringList captions;
        QString title;
        bool firstIsDefault = false;
        WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                w->close();
                return true;
            }
            title = box->windowTitle();
            const QList<QAbstractButton*> buttons = box->buttons();
            for (QAbstractButton* b : buttons) captions << b->text();
            // The default is found by caption because Ask's buttons are custom ones, not standard
            // roles.
            firstIsDefault = box->defaultButton() != nullptr &&
                             box->defaultButton()->text() == QString("Save As...");
            if (press < 0) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                for (QAbstractButton* b : buttons) {
                    // Matching by text keeps the press independent of where the box lays the
                    // buttons out.
                    if (b->text() == QStringList({"Save As...", "Discard", "Cancel"})[press]) {
                        b->click();
                    }
                }
            }
            return true;
        });
        const int chosen =
            services.Ask("Save the changes?", "Tessivane", {"Save As...", "Discard", "Cancel"});
        QCOMPARE(chosen, expected);
        QCOMPARE(title, QString("Tessivane"));
        QVERIFY(firstIsDefault);
        QCOMPARE(captions.size(), 3);
        // Only membership is checked, since the box's button order is not asserted.
        for (const char* c : {"Save As...", "Discard", "Cancel"}) QVERIFY(captions.contains(c));
    }

    void fileDialogs_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("accept");
        QTest::newRow("open, chosen") << false << true;
        QTest::newRow("open, cancelled") << false << false;
        QTest::newRow("save, chosen") << true << true;
        QTest::newRow("save, cancelled") << true << false;
    }
    void fileDialogs() {
        QFETCH(bool, save);
        QFETCH(bool, accept);
        QTemporaryDir dir;
        // The file exists before the dialog opens, so an accepted save meets an existing file and
        // the overwrite question is tested.
        const QString chosen = dir.filePath("pick.was");
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QtPlatformServices services;
        // Look at the dialog, then close it; the checks come once the call has returned.
        QStringList filters;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QString folder;
        // A sentinel: if inspect never saw the dialog, suffix stays non-empty and the isEmpty
        // check fails.
        QString suffix = "unseen";
        bool confirms = true;
        WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog) {
                w->close();
                return true;
            }
            filters = dialog->nameFilters();
            mode = dialog->acceptMode();
            folder = dialog->directory().absolutePath();
            suffix = dialog->defaultSuffix();
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            if (!accept) {
                dialog->reject();
                return true;
            }
            // selectFile leaves a focused name box alone, so type the name as a person would.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            // Returning false keeps the timer running, so the name box is looked for again on the
            // next tick.
            if (!name) return false;
            name->setText(chosen);
            // accept is virtual, so calling it through the QDialog pointer still runs the file
            // dialog's override, which takes the typed name.
            static_cast<QDialog*>(dialog)->accept();  // public there
            return true;
        });
        // The filter is written as description|pattern; the check below shows only the description
        // reaching nameFilters, and the third field is the folder the dialog opens in.
        const FileDialog fm{"WAS files (*.was)|*.was", QString(), dir.path()};
        const QString result = save ? services.SaveFileDialog(fm) : services.OpenFileDialog(fm);
        QCOMPARE(filters, QStringList({"WAS files (*.was)"}));
        QCOMPARE(mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Both sides go through absolutePath so two spellings of the temporary folder still
        // compare equal.
        QCOMPARE(folder, QDir(dir.path()).absolutePath());
        QVERIFY(suffix.isEmpty());
        // An existing file is taken without a question here: the window asks about the set.
        if (save) QVERIFY(!confirms);
        // A cancelled dialog yields an empty string in both open and save mode.
        QCOMPARE(result, accept ? chosen : QString());
    }
};

// QTEST_MAIN creates the QApplication that the dialogs, the timer and activeModalWidget need.
QTEST_MAIN(TestPlatformServices)
#include "test_platform_services.moc"
