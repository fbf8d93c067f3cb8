// Firmlift's main window: the log, the status bar with the clock, the progress bar, the
// upload and help buttons and the menus. It is the upload machine's port: it carries the
// machine's link calls to libtunvex and its log, status, progress, controls and timer to the
// widgets. Other forms are reached through the hooks Firmlift_Forms sets.
#pragma once

#include "upload_machine.h"

#include <QMainWindow>

#include <functional>

class Panel_Bar;
class QAction;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class TUpload_KVSreF : public QMainWindow, public firmlift::Upload_Port {
    Q_OBJECT
public:
    explicit TUpload_KVSreF(QWidget* parent = nullptr);
    ~TUpload_KVSreF() override;

    firmlift::Upload_Machine& machine() { return machine_; }

    // Hooks to the other forms (shown modally).
    std::function<void()> Show_Port_Dialog;
    std::function<void()> Show_About;
    std::function<void()> Show_Help;

    // Tests drive the state machine by calling Timer1Timer themselves: with this cleared,
    // Timer1 is only noted (Timer1_On), never started.
    bool Timer_Driven = true;
    bool Timer1_On = false;

    QPlainTextEdit* Memo1 = nullptr;
    Panel_Bar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* SBt_Upgrade_SRE = nullptr;
    QPushButton* SBt_Help_File = nullptr;
    QMenu* File1 = nullptr;
    QMenu* Update1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* ChangeCommPort1 = nullptr;
    QAction* Reconnect1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* UpdateFirmware1 = nullptr;
    QAction* About2 = nullptr;
    QAction* HelpOnFile1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

public slots:
    void FormCreate();
    void Timer1Timer();
    void Timer2Timer();
    void SBt_Upgrade_SREClick();
    void Reconnect1Click();
    void ChangeCommPort1Click();
    void SBt_Help_FileClick();
    void About2Click();
    void Exit1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // ---- Upload_Port ----
    int16_t LX_register() override;
    int16_t LX_Version(int16_t client) override;
    int32_t LX_openDev(int16_t client, int16_t port) override;
    void LX_closeDev(int32_t device) override;
    int16_t LX_post(int32_t device, int16_t command, int16_t length, const uint8_t* data) override;
    int16_t LX_outQuery(int32_t packet) override;
    int16_t LX_inQuery(int16_t client) override;
    int16_t LX_pull(int16_t client, int16_t& command, int16_t& length, uint8_t* buffer) override;
    std::string LX_Error(int16_t code) override;
    void LX_deregister(int16_t client) override;
    void log(const std::string& line) override;
    void status(const std::string& text) override;
    void progress(int percent) override;
    void controls_enabled(bool enabled) override;
    void timer(bool on) override;
    void timer_interval(int ms) override;
    void process_events() override;
    std::string time_of_day() override;

    void close_if_asked(); // a close asked for during a transfer, once it has ended

    firmlift::Upload_Machine machine_;
    bool closing_allowed_ = false;
    bool close_after_transfer_ = false;
};
