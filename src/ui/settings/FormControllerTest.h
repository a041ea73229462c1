#pragma once
// Tries out a treadmill or cycle ergometer before a test: connects to it,
// starts and stops it and sends it speed and incline or workload, logging
// each answer with the time.
//
// The machine is driven on a MachineWorker's thread, so a machine that does
// not answer (about 17 s of attempts) never holds up the windows: while a call
// runs the buttons wait and the busy cursor shows, and its result is logged
// when it comes back. Closing waits for the call in the same way, then stops a
// started machine and releases the controller; a stop refused then is said in
// a box, since the log is about to go.

#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/controllers/MachineWorker.h"
#include "ui/common/BusyCursor.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFormControllerTest : public QDialog {
    Q_OBJECT

public:
    explicit TFormControllerTest(QWidget* owner = nullptr);
    ~TFormControllerTest() override;

    // The machine the next showing tries: its type, port and display name.
    void setMachine(std::string type, std::string port, const QString& title);

    // The current time, ": " and the translated text.
    void addLog(const std::string& text);

    // Whether a call to the machine is under way.
    bool isBusy() const { return busy_.has_value(); }
    bool isConnected() const { return worker_ != nullptr && connected_; }
    bool isStarted() const { return started_; }

    QLabel* lbTitle;
    QLabel* lbBusy;  // what the dialog is waiting for, while a connection is tried
    QPushButton* btConnect;
    QPushButton* btStart;
    QPushButton* btStop;
    QPushButton* btSend;
    QLabel* lbWorkload;
    QLineEdit* edWorkload;
    QLabel* lbWorkloadUnit;
    QLabel* lbSpeed;
    QLineEdit* edSpeed;
    QLabel* lbSpeedUnit;
    QLabel* lbIncline;
    QLineEdit* edIncline;
    QLabel* lbInclineUnit;
    QPlainTextEdit* mmLog;

signals:
    // A call's result was handled and nothing waits for the machine: tests go on from here.
    void settled();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the dialog waits for from the worker.
    enum class Waiting { nothing, connection, start, values, startValues, stop, closingStop };

    void FormShow();
    void btConnectClick();
    void btStartClick();
    void btStopClick();
    void btSendClick();
    // Reads and converts the values of the machine's kind; none, after saying which field is wrong.
    std::optional<std::vector<MachineWorker::Target>> readValues();
    // Hands the values to the machine (TFormControllerTest::sendValues); false when a field was refused.
    bool sendValues(Waiting waiting);
    void resultArrived(const MachineWorker::Result& result);
    void logValues(const MachineWorker::Result& result);
    void attemptMade(MachineWorker::Command command, int attempt, int attempts);
    // A line already in the user's language.
    void addLogLine(const std::string& text);
    void connectionFailed(const std::string& message);
    void wait(Waiting waiting);
    void updateControls();
    // Stops a started machine, then releases the controller and closes.
    void closeDown();
    void release();

    void machineFailed(const std::string& message);

    std::string type_;
    std::string port_;
    std::string speedUnit_;
    std::string inclineUnit_;
    std::string workloadUnit_;
    std::vector<MachineWorker::Target> startTargets_;  // sent once the start is accepted
    std::unique_ptr<MachineWorker> worker_;
    bool connected_ = false;
    bool started_ = false;
    int machineType_ = 0;
    Waiting waiting_ = Waiting::nothing;
    std::optional<BusyCursor> busy_;
    std::optional<int> closeResult_;  // the result a close waits to give
};
