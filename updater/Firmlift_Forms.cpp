/*
 * Builds the main window first and parents the three dialogs to it. It then wires them to one
 * another through lambdas that capture plain pointers, sets the update port to 1 and runs the main
 * window's FormCreate last, once every hook is in place.
 */
#include "Firmlift_Forms.h"

#include "TAboutF.h"
#include "TCommPortF.h"
#include "TREF.h"
#include "TUpload_KVSreF.h"
#include "workspace/Ui_Services.h"

// These are defined here, where TUpload_KVSreF is a complete type, because deleting through the
// unique_ptr member needs the full type.
Firmlift_Forms::Firmlift_Forms() = default;
Firmlift_Forms::~Firmlift_Forms() = default;
Firmlift_Forms::Firmlift_Forms(Firmlift_Forms&&) noexcept = default;
Firmlift_Forms& Firmlift_Forms::operator=(Firmlift_Forms&&) noexcept = default;

Firmlift_Forms Create_Firmlift_Forms() {
    Firmlift_Forms forms;
    forms.Upload_KVSreF = std::make_unique<TUpload_KVSreF>();
    TUpload_KVSreF* main = forms.Upload_KVSreF.get();
    // Qt deletes the dialogs along with their parent, the main window; the struct's raw pointers
    // only refer to them.
    forms.CommPortF = new TCommPortF(main);
    forms.AboutF = new TAboutF(main);
    forms.REF = new TREF(main);

    TCommPortF* port = forms.CommPortF;
    TAboutF* about = forms.AboutF;
    TREF* help = forms.REF;
    main->machine().Upd_Port = 1;
    port->Port_Chosen = [main](int n) { main->machine().Upd_Port = static_cast<int16_t>(n); };
    port->Reconnect = [main] { main->Reconnect1Click(); };
    main->Show_Port_Dialog = [port] { Ui().show_modal(*port); };
    main->Show_About = [about] { Ui().show_modal(*about); };
    main->Show_Help = [help] { Ui().show_modal(*help); };
    about->Show_Help = [help] { Ui().show_modal(*help); };
    main->FormCreate();
    return forms;
}
