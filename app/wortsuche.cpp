#include "form/main_form.hpp"
#include "ui/application.hpp"

namespace {

void Wortsuche() {
    ui::RequireDerivedFormResource = true;
    ui::Application->Initialize();
    ui::Application->CreateForm(Form1);
    ui::Application->Run();
}

} // namespace

int main(int argc, char** argv) {
    return ui::RunProgram(argc, argv, &Wortsuche);
}
