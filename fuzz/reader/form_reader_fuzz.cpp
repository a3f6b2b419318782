// Arbitrary bytes as a form description. Reading must end normally or with a ui::Exception;
// any other exception, a crash, a leak or a hang is a fault.

#include "ui/application.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// Publishes under the main form's class name and with some of its fields and both of its
// handlers, so that the real description and its variants read through to the end.
class TReaderFuzzForm : public ui::TForm {
public:
    using TForm::TForm;

    ui::TLabel* Label1 = nullptr;
    ui::TEdit* EdtStringEingabe = nullptr;
    ui::TButton* Button1 = nullptr;

    void Button1Click(ui::TObject* sender) { events += sender == Button1 ? 1 : 2; }
    void EdtStringEingabeChange(ui::TObject* sender) {
        events += sender == EdtStringEingabe ? 1 : 2;
    }
    int events = 0;

    static const ui::FormClassInfo& Published() {
        static constexpr ui::PublishedField fields[] = {
            WORTSUCHE_PUBLISHED_FIELD(TReaderFuzzForm, Label1),
            WORTSUCHE_PUBLISHED_FIELD(TReaderFuzzForm, EdtStringEingabe),
            WORTSUCHE_PUBLISHED_FIELD(TReaderFuzzForm, Button1),
        };
        static constexpr ui::PublishedMethod methods[] = {
            WORTSUCHE_PUBLISHED_METHOD(TReaderFuzzForm, Button1Click),
            WORTSUCHE_PUBLISHED_METHOD(TReaderFuzzForm, EdtStringEingabeChange),
        };
        static constexpr ui::FormClassInfo info{"TForm1", fields, methods};
        return info;
    }
};

// The reader makes components owned by the form; the form reaches its platform through the
// application, its host.
class Environment {
public:
    Environment() : platform_(ui::CreatePlatform({})), application_(nullptr, *platform_) {
        ui::Application = &application_;
        application_.Initialize();
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    ~Environment() { ui::Application = nullptr; }

    ui::TApplication& Host() noexcept { return application_; }

private:
    std::unique_ptr<ui::Platform> platform_;
    ui::TApplication application_;
};

void ReadAndUse(Environment& environment, std::string_view description) {
    TReaderFuzzForm form(nullptr, environment.Host());
    ui::ReadForm(form, TReaderFuzzForm::Published(), description);
    // What was read must stand up: native controls for all of it, and every bound event.
    form.CreateHandle();
    for (ui::TControl* control : form.Controls()) {
        if (auto* edit = dynamic_cast<ui::TEdit*>(control)) {
            edit->OnChange(edit);
            edit->SetText(edit->Text() + "x");
        } else if (auto* button = dynamic_cast<ui::TButton*>(control)) {
            button->Click();
        }
    }
    (void)form.ClientWidth();
    (void)form.ClientHeight();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Environment environment;
    const std::string_view description(reinterpret_cast<const char*>(data), size);
    try {
        ReadAndUse(environment, description);
    } catch (const ui::Exception&) {
        // A description the reader rejects.
    } catch (...) {
        std::abort();
    }
    return 0;
}
