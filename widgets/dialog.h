#pragma once

#include <QDialog>
#include <QPoint>

class DialogContent;
class QLabel;
class QPushButton;

// The frameless frame every dialog of the program shares: a dark title strip
// with the title and a close button, dragged by its title, holding one
// DialogContent. It is application-modal and deletes itself when it closes.
class Dialog : public QDialog
{
    Q_OBJECT
public:
    Dialog(DialogContent *content, const QString &title, QWidget *parent = nullptr);

    DialogContent *contentWidget() const { return content; }
    QString title() const;
    void setTitle(const QString &title);
    // For tests and callers that need to press it.
    QPushButton *closeButtonWidget() const { return closeButton; }

    // How a modal run shares the program's exit with its other waits:
    // whether one was already cut short by it (then the run does not start),
    // and where the run notes that it was. The application hands in its
    // own; without it each run stands alone.
    struct ExitWatch
    {
        bool (*isQuitting)() = nullptr;
        void (*noteCutShort)() = nullptr;
    };
    static void setExitWatch(const ExitWatch &watch);

public slots:
    // Esc and the window system's close act as the close button: they
    // dismiss (1), and only when the content may close, so a progress
    // notice shown without its button stays until its flow has ended.
    void reject() override;
    // A modal run that the application's exit cuts short ends without an
    // answer: it returns 1 (dismissed), never the 0 of a confirmation.
    int exec() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void closeDialog(int r = 1);
    void syncState();

private:
    QPoint pressOffset;
    DialogContent *content = nullptr;
    QLabel *titleLabel = nullptr;
    QPushButton *closeButton = nullptr;
};
