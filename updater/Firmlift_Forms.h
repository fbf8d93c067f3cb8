// Firmlift's forms, created in the program's order (main window, port dialog, About box,
// help viewer) and wired to one another through their hooks.
#pragma once

#include <memory>

class TUpload_KVSreF;
class TCommPortF;
class TAboutF;
class TREF;

struct Firmlift_Forms {
    std::unique_ptr<TUpload_KVSreF> Upload_KVSreF; // owns the dialogs below
    TCommPortF* CommPortF = nullptr;
    TAboutF* AboutF = nullptr;
    TREF* REF = nullptr;
    Firmlift_Forms();
    ~Firmlift_Forms();
    Firmlift_Forms(Firmlift_Forms&&) noexcept;
    Firmlift_Forms& operator=(Firmlift_Forms&&) noexcept;
};

// Creates and wires the forms; the main window's creation step (its timer on) runs last.
Firmlift_Forms Create_Firmlift_Forms();
