// The shared message box, the OK/Cancel question and the dialog frame.
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/sysmanager.h"
#include "widgets/dialog.h"
#include "widgets/dialogcontent.h"
#include "widgets/msgbox.h"
#include "widgets/optiondialog.h"

namespace {
// Runs once the next modal loop is up.
void later(std::function<void()> action)
{
    // A zero-delay single shot is only delivered once an event loop runs. This lets a test queue a
    // click or key press and then block in exec() or askQuestion(); the queued action fires inside
    // that modal loop.
    QTimer::singleShot(0, qApp, std::move(action));
}

// Lets the deferred delete of a closed dialog run.
void flushDeletes()
{
    // Deferred deletes are normally handled only when control returns to an event loop. Sending
    // the DeferredDelete events explicitly runs every pending deleteLater now. The following
    // processEvents handles whatever those deletions post, so QPointer checks afterwards see the
    // final state.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Looks the button up by object name and returns nullptr when the dialog has none. Callers
// dereference the result straight away, so each dialog they pass must carry a child with this
// name.
QPushButton *closeButtonOf(Dialog *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("dialogCloseBtn"));
}

// Gives the frame a known design size. dragMovesOnlyByTheTitle checks that the dialog takes
// exactly 300 x 200, so its press points at y 10 and y 120 land in known places.
class FixedContent : public DialogContent
{
public:
    QSize designSize() const override { return QSize(300, 200); }
};
}

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function and data row. It finishes any shared box still open with
    // result 1 and flushes deletes. It then requires the shared box to be gone, so each test
    // starts with no box.
    void cleanup()
    {
        if (Dialog *dialog = messageDialog())
            dialog->done(1);
        flushDeletes();
        QVERIFY(!MsgBox::shared());
    }

    // An empty title falls back to "Notice". A box with its button shows only OK, and OK finishes
    // the dialog with result 0. After the deferred delete, the dialog, the shared box and
    // messageDialog() are all gone.
    void noticeWithEmptyTitleClosesWithZeroOnOk()
    {
        showNotice(QStringLiteral("Done"), QString(), true);
        QPointer<Dialog> dialog = messageDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isWindow());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->title(), QStringLiteral("Notice"));
        QCOMPARE(MsgBox::shared()->okButtonWidget()->text(), QStringLiteral("OK"));
        QVERIFY(!MsgBox::shared()->noButtonWidget()->isVisible());
        // The spy is attached before the click, because finished is emitted synchronously inside
        // the click.
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        QTest::mouseClick(MsgBox::shared()->okButtonWidget(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        flushDeletes();
        // The QPointer only becomes null when the dialog object is really deleted, so this proves
        // the close led to deletion, not just hiding.
        QVERIFY(!dialog);
        QVERIFY(!MsgBox::shared());
        QVERIFY(!messageDialog());
    }

    // dismissNotice closes the box, but its deletion stays pending. A showNotice right after must
    // not hand its text to the dying box; it must build a new one that survives the flush.
    void noticeRightAfterClosingGetsANewBox()
    {
        showNotice(QStringLiteral("old"), QString(), true);
        QPointer<Dialog> closed = messageDialog();
        dismissNotice();
        showNotice(QStringLiteral("new"), QString(), true);
        QPointer<Dialog> shown = messageDialog();
        // Flushing after the second show is what tells the two apart. If the new text had gone to
        // the old box, shown would be null here.
        flushDeletes();
        QVERIFY(!closed);
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(MsgBox::shared()->text(), QStringLiteral("new"));
    }

    // While a box is open, showNotice reuses the same dialog and shared box, replaces its text and
    // title, and cancels any pending timed close.
    void openBoxIsReusedAndItsTimerStopped()
    {
        showNotice(QStringLiteral("first"), QStringLiteral("One"), true);
        Dialog *dialog = messageDialog();
        MsgBox *box = MsgBox::shared();
        // Sixty seconds is far longer than the test runs, so the timer can only be observed as
        // pending, never firing.
        closeNoticeLater(60000);
        QVERIFY(box->isClosePending());
        showNotice(QStringLiteral("second"), QStringLiteral("Two"), true);
        QCOMPARE(messageDialog(), dialog);
        QCOMPARE(MsgBox::shared(), box);
        QCOMPARE(box->text(), QStringLiteral("second"));
        QCOMPARE(dialog->title(), QStringLiteral("Two"));
        QVERIFY(!box->isClosePending());
    }

    void closingFollowsTheOkButton_data()
    {
        QTest::addColumn<bool>("withButton");
        QTest::addColumn<bool>("closes");
        QTest::newRow("progress text, no button") << false << false;
        QTest::newRow("with button") << true << true;
    }
    // Without its button the box cannot close by any route: dismiss, timed close, close button,
    // Esc or close(). With the button, dismiss closes and deletes it at once.
    void closingFollowsTheOkButton()
    {
        QFETCH(bool, withButton);
        QFETCH(bool, closes);
        // Shown once before, so the close button reflects the state at once.
        showNotice(QStringLiteral("before"), QString(), true);
        // The third argument decides whether the OK button is shown. It also decides canClose()
        // and whether the frame's close button is visible.
        showNotice(QStringLiteral("Loading ... 5%"), QString(), withButton);
        QPointer<Dialog> dialog = messageDialog();
        QCOMPARE(MsgBox::shared()->canClose(), closes);
        QCOMPARE(closeButtonOf(dialog)->isVisible(), closes);

        // dismissNotice only takes effect on a closable box. In the row without a button, the
        // dialog must survive the flush.
        dismissNotice();
        flushDeletes();
        QCOMPARE(dialog.isNull(), closes);
        if (closes)
            return;
        // A one-millisecond timed close fires well within the 30 ms wait. The box still stays,
        // because it cannot close.
        closeNoticeLater(1);
        QTest::qWait(30);
        QVERIFY(dialog);
        // QAbstractButton::click() also acts on a hidden button. This therefore checks that the
        // dialog itself refuses to close, not merely that the button is out of reach.
        closeButtonOf(dialog)->click();
        flushDeletes();
        QVERIFY(dialog);
        // Neither Esc nor the window system's close gets round the missing button.
        QTest::keyClick(dialog, Qt::Key_Escape);
        // QWidget::close() returns false when the close event is ignored, so the window system's
        // close is refused too.
        QVERIFY(!dialog->close());
        flushDeletes();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());

        // The next text brings the button, and then the timer closes it.
        showNotice(QStringLiteral("Loading ... 100%"), QString(), true);
        QVERIFY(closeButtonOf(dialog)->isVisible());
        closeNoticeLater(1);
        // QTRY_VERIFY keeps processing events and polling until the timer has closed the box and
        // its deferred delete has run.
        QTRY_VERIFY(dialog.isNull());

        // With its button, Esc closes it like the button does.
        showNotice(QStringLiteral("Done"), QString(), true);
        // The earlier dialog was deleted, so the pointer is taken again for the new box.
        dialog = messageDialog();
        QTest::keyClick(dialog, Qt::Key_Escape);
        flushDeletes();
        QVERIFY(dialog.isNull());
    }

    void firstShowHasItsCloseButton()
    {
        // The very first box with a button can be closed like every later
        // one, although its OK button was not on screen yet when it was set.
        showNotice(QStringLiteral("text"), QString(), true);
        QVERIFY(MsgBox::shared()->canClose());
        QVERIFY(closeButtonOf(messageDialog())->isVisible());
    }

    // With no box open, neither call may create or show one.
    void dismissAndLaterWithoutBoxDoNothing()
    {
        QVERIFY(!MsgBox::shared());
        dismissNotice();
        closeNoticeLater(1);
        QVERIFY(!messageDialog());
    }

    // YES finishes the question with 0; NO and the close button both finish it with 1.
    void questionResults_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        QTest::newRow("YES") << "yes" << 0;
        QTest::newRow("NO") << "no" << 1;
        QTest::newRow("close button") << "close" << 1;
    }
    void questionResults()
    {
        QFETCH(QString, press);
        QFETCH(int, result);
        // A box is shown first, as in closingFollowsTheOkButton, so the button visibility checks
        // below reflect the new state at once.
        showNotice(QStringLiteral("before"), QString(), true);
        // The fourth argument turns the notice into a question, which relabels OK as YES and shows
        // the NO button.
        showNotice(QStringLiteral("Reset all bands?"), QStringLiteral("EQ"), true, true);
        Dialog *dialog = messageDialog();
        MsgBox *box = MsgBox::shared();
        QCOMPARE(box->okButtonWidget()->text(), QStringLiteral("YES"));
        QCOMPARE(box->noButtonWidget()->text(), QStringLiteral("NO"));
        QVERIFY(box->noButtonWidget()->isVisible());
        // The lambda captures by value because it runs later, inside the exec() loop below.
        later([=] {
            if (press == QLatin1String("yes"))
                QTest::mouseClick(box->okButtonWidget(), Qt::LeftButton);
            else if (press == QLatin1String("no"))
                QTest::mouseClick(box->noButtonWidget(), Qt::LeftButton);
            else
                QTest::mouseClick(closeButtonOf(dialog), Qt::LeftButton);
        });
        // exec() returns the code given to done(). shared() is already null when it returns,
        // before any deferred delete is flushed.
        QCOMPARE(dialog->exec(), result);
        QVERIFY(!MsgBox::shared());
    }

    // Each row gives the press made inside askQuestion's loop, the expected bool answer, and
    // whether custom button labels are passed.
    void askQuestionResults_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("named");
        QTest::newRow("OK") << "ok" << true << false;
        QTest::newRow("Cancel") << "cancel" << false << false;
        QTest::newRow("close button") << "close" << false << false;
        QTest::newRow("named first answer") << "ok" << true << true;
        QTest::newRow("named second answer") << "cancel" << false << true;
        QTest::newRow("named, close button") << "close" << false << true;
        QTest::newRow("Esc") << "esc" << false << false;
        // The program quits while the question is up: quit() asks every
        // window to close first; exit() ends the loops without asking.
        QTest::newRow("program quits") << "quit" << false << false;
        QTest::newRow("program exits") << "exit" << false << false;
    }
    void askQuestionResults()
    {
        QFETCH(QString, press);
        QFETCH(bool, answer);
        QFETCH(bool, named);
        QString title;
        QString okText;
        QString cancelText;
        // Runs inside askQuestion's modal loop. It finds the question as the active modal widget
        // and records its title and button texts for the checks at the end, then makes the row's
        // press. A failing QVERIFY here only returns from the lambda; the later compares then
        // fail.
        const auto pressAnswer = [&] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->title();
            auto *content = qobject_cast<OptionDialog *>(dialog->contentWidget());
            QVERIFY(content);
            okText = content->okButtonWidget()->text();
            cancelText = content->cancelButtonWidget()->text();
            if (press == QLatin1String("ok"))
                QTest::mouseClick(content->okButtonWidget(), Qt::LeftButton);
            else if (press == QLatin1String("cancel"))
                QTest::mouseClick(content->cancelButtonWidget(), Qt::LeftButton);
            else if (press == QLatin1String("esc"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else if (press == QLatin1String("quit"))
                QCoreApplication::quit();
            else if (press == QLatin1String("exit"))
                QCoreApplication::exit(0);
            else
                QTest::mouseClick(closeButtonOf(dialog), Qt::LeftButton);
        };
        // Starts at the opposite of the expected answer, so a call that never assigns result fails
        // the compare.
        bool result = !answer;
        // Queues the press first, because askQuestion blocks until the question is answered.
        const auto ask = [&] {
            later(pressAnswer);
            result = named ? askQuestion(QStringLiteral("Send or load?"), QStringLiteral("Send"), QStringLiteral("Load"))
                           : askQuestion(QStringLiteral("Continue?"));
        };
        if (press == QLatin1String("quit") || press == QLatin1String("exit")) {
            // Asked from inside the main loop, as in the program.
            QTimer::singleShot(0, qApp, [&] {
                ask();
                // Once askQuestion has returned, this ends the main loop entered below, so the
                // test goes on to its compares.
                QCoreApplication::quit();
            });
            // Enters the main loop, which fires the zero-delay timer above and returns after quit.
            QCoreApplication::exec();
        } else {
            ask();
        }
        // quit, exit, Esc and the close button all count as a negative answer.
        QCOMPARE(result, answer);
        QCOMPARE(title, QStringLiteral("Notice"));
        QCOMPARE(okText, named ? QStringLiteral("Send") : QStringLiteral("OK"));
        QCOMPARE(cancelText, named ? QStringLiteral("Load") : QStringLiteral("Cancel"));
    }

    void dragMovesOnlyByTheTitle_data()
    {
        QTest::addColumn<bool>("onTitle");
        QTest::newRow("title strip") << true;
        QTest::newRow("content area") << false;
    }
    // A press at y 10 lies in the title strip and one at y 120 in the content area. Both are
    // dragged by (50, 30), and only the title press may move the window.
    void dragMovesOnlyByTheTitle()
    {
        QFETCH(bool, onTitle);
        // The frame takes its content and a title. close() followed by flushDeletes at the end
        // disposes of it.
        auto *dialog = new Dialog(new FixedContent, QStringLiteral("Drag"));
        dialog->move(100, 100);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->size(), QSize(300, 200));
        const QPoint start = dialog->pos();
        const QPoint press = onTitle ? QPoint(40, 10) : QPoint(40, 120);
        const QPoint globalPress = dialog->mapToGlobal(press);
        const QPoint globalTo = globalPress + QPoint(50, 30);

        // The events go straight to the dialog with sendEvent, so the move comes from the dialog's
        // own mouse handling. Their global positions carry the (50, 30) offset.
        QMouseEvent down(QEvent::MouseButtonPress, press, globalPress, Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(dialog, &down);
        // During the move no button changes, but the left button is held: NoButton as the event's
        // button, LeftButton in the button state.
        QMouseEvent move(QEvent::MouseMove, press + QPoint(50, 30), globalTo, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(dialog, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, press + QPoint(50, 30), globalTo, Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dialog, &up);

        // For the title row, a start of (100, 100) must end at (150, 130); for the content row the
        // position must not change.
        QCOMPARE(dialog->pos(), onTitle ? start + QPoint(50, 30) : start);
        dialog->close();
        flushDeletes();
    }

    void dialogsWearTheSkin_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("notice") << "notice";
        QTest::newRow("YES/NO question") << "question";
        QTest::newRow("OK/Cancel question") << "options";
    }
    void dialogsWearTheSkin()
    {
        // Under the program's style sheets: no light seam below the title
        // strip, and every button a dark face in an orange ring rather than
        // the toolkit's light grey; every box with buttons can be closed.
        QFETCH(QString, box);
        // Applies the program's style sheets to the application. The last line of the test clears
        // them again, so later tests run with the toolkit's default look.
        SysManager::loadStyleSheets();
        std::unique_ptr<Dialog> own;
        Dialog *dialog = nullptr;
        // The OK/Cancel question is not a shared message box, so it is built here and owned by the
        // unique_ptr.
        if (box == QLatin1String("options")) {
            own.reset(new Dialog(new OptionDialog(QStringLiteral("Continue?")), QStringLiteral("Notice")));
            // Turning off delete-on-close leaves the unique_ptr as the only owner, so the frame is
            // not deleted twice.
            own->setAttribute(Qt::WA_DeleteOnClose, false);
            own->show();
            dialog = own.get();
        } else {
            showNotice(QStringLiteral("Text"), QString(), true, box == QLatin1String("question"));
            dialog = messageDialog();
        }
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(closeButtonOf(dialog)->isVisible());
        const QImage image = dialog->grab().toImage();
        // A pixel counts as light when its grey level is above 80 on the 0 to 255 scale.
        const auto light = [&](int x, int y) { return qGray(image.pixel(x, y)) > 80; };

        // QRect::bottom() is the last row inside the label, so +1 is the first row below the
        // title. Every row from there to the content's top must be dark across the full width.
        const int below = dialog->findChild<QLabel *>(QStringLiteral("DialogTitle"))->geometry().bottom() + 1;
        const int contentTop = dialog->contentWidget()->geometry().top();
        // There must be at least one row between the title and the content, or the seam loop would
        // check nothing.
        QVERIFY(contentTop > below);
        for (int y = below; y < contentTop; ++y) {
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(!light(x, y), qPrintable(QStringLiteral("light seam at %1,%2").arg(x).arg(y)));
        }

        int buttons = 0;
        // Only visible buttons are counted, so the notice's hidden NO button is left out.
        for (QPushButton *button : dialog->contentWidget()->findChildren<QPushButton *>()) {
            if (!button->isVisible())
                continue;
            ++buttons;
            // Maps the button's origin into dialog coordinates, which match the pixel coordinates
            // of the grabbed image.
            const QRect r(button->mapTo(dialog, QPoint(0, 0)), button->size());
            const int y = r.center().y();
            // Ten pixels inside the left edge must be the dark face, not a light toolkit fill.
            QVERIFY2(!light(r.left() + 10, y), qPrintable(button->text()));
            // One pixel inside the left edge lies on the ring. Orange here means red above 200 and
            // at least 100 above blue.
            const QColor ring(image.pixel(r.left() + 1, y));
            QVERIFY2(ring.red() > 200 && ring.red() > ring.blue() + 100, qPrintable(ring.name()));
        }
        // The notice shows one button; both questions show two.
        QCOMPARE(buttons, box == QLatin1String("notice") ? 1 : 2);
        qApp->setStyleSheet(QString());
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
