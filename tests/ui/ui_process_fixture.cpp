// A program on the headless backend whose buttons raise exceptions, for the tests of whole
// processes: how the main loop and the program entry report them.
//
//   ui_process_fixture               the form with its handlers
//   ui_process_fixture unpublished   the same description, read into a class that does not
//                                    publish Button1's handler

#include "ui/application.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

namespace {

class TFixtureForm : public ui::TForm {
public:
    using TForm::TForm;

    ui::TButton* Button1 = nullptr;
    ui::TButton* Button2 = nullptr;
    ui::TButton* Button3 = nullptr;
    ui::TButton* Button4 = nullptr;
    ui::TEdit* EdtLog = nullptr;

    void Button1Click(ui::TObject*) { throw ui::Exception("Fehler im Handler"); }
    void Button2Click(ui::TObject*) { throw ui::EAbort("still"); }
    void Button3Click(ui::TObject*) { throw std::runtime_error("Laufzeitfehler"); }
    // Counts its clicks into EdtLog, to show that the loop still runs.
    void Button4Click(ui::TObject*) { EdtLog->SetText(std::to_string(++count_)); }

    static const ui::FormClassInfo& Published();

private:
    int count_ = 0;
};

constexpr ui::PublishedField fields[] = {
    WORTSUCHE_PUBLISHED_FIELD(TFixtureForm, Button1),
    WORTSUCHE_PUBLISHED_FIELD(TFixtureForm, Button2),
    WORTSUCHE_PUBLISHED_FIELD(TFixtureForm, Button3),
    WORTSUCHE_PUBLISHED_FIELD(TFixtureForm, Button4),
    WORTSUCHE_PUBLISHED_FIELD(TFixtureForm, EdtLog),
};

constexpr ui::PublishedMethod methods[] = {
    WORTSUCHE_PUBLISHED_METHOD(TFixtureForm, Button1Click),
    WORTSUCHE_PUBLISHED_METHOD(TFixtureForm, Button2Click),
    WORTSUCHE_PUBLISHED_METHOD(TFixtureForm, Button3Click),
    WORTSUCHE_PUBLISHED_METHOD(TFixtureForm, Button4Click),
};

const ui::FormClassInfo& TFixtureForm::Published() {
    static constexpr ui::FormClassInfo info{"TFixtureForm", fields, methods};
    return info;
}

// Reads the same description without Button1Click among the handlers.
class TUnpublishedForm : public TFixtureForm {
public:
    using TFixtureForm::TFixtureForm;
    static const ui::FormClassInfo& Published() {
        static constexpr ui::FormClassInfo info{"TFixtureForm", fields,
                                                std::span(methods).subspan(1)};
        return info;
    }
};

TFixtureForm* FixtureForm = nullptr;
TUnpublishedForm* UnpublishedForm = nullptr;

void RunFixture() {
    ui::RequireDerivedFormResource = true;
    ui::Application->Initialize();
    ui::Application->CreateForm(FixtureForm);
    ui::Application->Run();
}

void RunUnpublished() {
    ui::RequireDerivedFormResource = true;
    ui::Application->Initialize();
    ui::Application->CreateForm(UnpublishedForm);
    ui::Application->Run();
}

} // namespace

int main(int argc, char** argv) {
    const bool unpublished = argc > 1 && std::string_view(argv[1]) == "unpublished";
    return ui::RunProgram(argc, argv, unpublished ? &RunUnpublished : &RunFixture);
}
