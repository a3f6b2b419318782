#pragma once

#include "ui/components.hpp"
#include "ui/published.hpp"

// The tool's window: the string, its length, the search word and where it occurs.
class TForm1 : public ui::TForm {
public:
    using TForm::TForm;

    ui::TButton* Button1 = nullptr;
    ui::TEdit* EdtErgebnis = nullptr;
    ui::TEdit* EdtWortSuche = nullptr;
    ui::TEdit* EdtStringEingabe = nullptr;
    ui::TEdit* EdtStringZeichenZahl = nullptr;
    ui::TLabel* Label1 = nullptr;
    ui::TLabel* Label2 = nullptr;
    ui::TLabel* Label3 = nullptr;
    ui::TLabel* LBLErgebnis = nullptr;

    void Button1Click(ui::TObject* sender);
    void EdtStringEingabeChange(ui::TObject* sender);

    // The fields and handlers the form description binds to, by name.
    static const ui::FormClassInfo& Published();
};

extern TForm1* Form1;
