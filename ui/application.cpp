/*
 * Carries a program from start to exit code: RunProgram makes the platform and one application
 * object, calls the program's entry and turns whatever escapes it into a prompt or a plain end.
 * Forms arrive through CreateForm, which fills each one by BuildForm and hands it to AdoptForm;
 * the first one adopted becomes the main form that Run shows. The event loop goes on until
 * Terminate sets terminated_, for instance when the main form closes or the user aborts in the
 * error prompt.
 */
#include "ui/application.hpp"

namespace ui {

bool RequireDerivedFormResource = false;
TApplication* Application = nullptr;

TApplication::TApplication(TComponent* owner, Platform& platform)
    : TComponent(owner), platform_(platform) {
    if (Application == nullptr) {
        Application = this;
    }
}

// The forms are destroyed here and not left to ~TComponent, because they still call their host,
// and that part of this object would be gone by then. With mainForm_ already null, a form
// reporting its close matches nothing.
TApplication::~TApplication() {
    // The forms may still report events while they are destroyed.
    mainForm_ = nullptr;
    DestroyComponents();
    if (Application == this) {
        Application = nullptr;
    }
}

void TApplication::Initialize() {
    platform_.Initialize();
    platform_.SetTitle(Title());
}

std::string TApplication::Title() const {
    // A title set to an empty text counts as set; only an unset one falls back to the platform's.
    return title_ ? *title_ : platform_.DefaultTitle();
}

void TApplication::SetTitle(std::string_view title) {
    title_ = title;
    platform_.SetTitle(*title_);
}

void TApplication::BuildForm(TForm& form, const FormClassInfo& info) {
    const std::optional<std::string> description = platform_.LoadDataResource(info.className);
    if (!description) {
        if (RequireDerivedFormResource) {
            throw EResNotFound("Form resource " + std::string(info.className) +
                               " not found. For resourceless forms CreateNew constructor must "
                               "be used. See the global variable RequireDerivedFormResource.");
        }
        return;
    }
    ReadForm(form, info, *description);
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
    TForm& adopted = static_cast<TForm&>(Adopt(std::move(form)));
    if (mainForm_ == nullptr) {
        mainForm_ = &adopted;
        // The main form's window exists from here on, still hidden.
        adopted.CreateHandle();
    }
}

void TApplication::Run() {
    if (mainForm_ == nullptr) {
        return;
    }
    mainForm_->Show();
    Widgets().RunLoop([this] { return !terminated_; });
}

void TApplication::Terminate() {
    // The flag is set before the wake-up, so that a loop that wakes finds its condition changed.
    terminated_ = true;
    Widgets().Wake();
}

void TApplication::FormClosed(TForm& form) {
    if (&form == mainForm_) {
        Terminate();
    }
}

void TApplication::HandleException(const std::exception& error) {
    Widgets().ShowErrorPrompt(Title(), error.what(), [this](PromptAnswer answer) {
        if (answer == PromptAnswer::Abort) {
            Terminate();
        }
    });
}

namespace {

int StartupFailed(const TApplication& application, std::string_view message) {
    WidgetLayer& widgets = application.Widgets();
    std::optional<PromptAnswer> answer;
    widgets.ShowErrorPrompt(application.Title(), message, [&answer, &widgets](PromptAnswer given) {
        answer = given;
        widgets.Wake();
    });
    if (!answer) {
        // A host that cannot block shows the prompt and answers later.
        widgets.RunLoop([&answer] { return !answer.has_value(); });
    }
    return answer == PromptAnswer::Continue ? ExitCodeStartupFailure : 0;
}

} // namespace

int RunProgram(int argc, char** argv, void (*entry)()) {
    // Declared before the application and so destroyed after it: the forms still need its widget
    // layer while they go.
    const std::unique_ptr<Platform> platform = CreatePlatform({&argc, argv});
    // The prompt is shown while the application still exists, so that it has its windows.
    TApplication application(nullptr, *platform);
    try {
        entry();
        return 0;
    } catch (const EAbort&) {
        return 0;
    } catch (const std::exception& error) {
        return StartupFailed(application, error.what());
    } catch (...) {
        return StartupFailed(application, "Unbekannter Fehler");
    }
}

} // namespace ui
