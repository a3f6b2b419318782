#include "ui/application.hpp"

namespace ui {

bool RequireDerivedFormResource = false;
TApplication* Application = nullptr;

WidgetLayer& Widgets() {
    if (Application == nullptr) {
        throw Exception("The application object does not exist");
    }
    return Application->Widgets();
}

TApplication::TApplication(TComponent* owner, WidgetLayer& widgets)
    : TComponent(owner), widgets_(widgets) {
    if (Application == nullptr) {
        Application = this;
    }
}

TApplication::~TApplication() {
    // The forms may still report events while they are destroyed.
    mainForm_ = nullptr;
    DestroyComponents();
    if (Application == this) {
        Application = nullptr;
    }
}

void TApplication::Initialize() {
    widgets_.Initialize();
}

std::string TApplication::Title() const {
    return titleSet_ ? title_ : widgets_.DefaultTitle();
}

void TApplication::SetTitle(std::string_view title) {
    title_ = title;
    titleSet_ = true;
    widgets_.SetTitle(title_);
}

void TApplication::BuildForm(TForm& form, const FormClassInfo& info) {
    const std::optional<std::string> description = widgets_.LoadDataResource(info.className);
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
    widgets_.RunLoop([this] { return !terminated_; });
}

void TApplication::Terminate() {
    terminated_ = true;
    widgets_.Wake();
}

void TApplication::HandleException(const std::exception& error) {
    if (widgets_.ShowErrorPrompt(error.what()) == PromptAnswer::Abort) {
        Terminate();
    }
}

namespace {

int StartupFailed(WidgetLayer& widgets, std::string_view message) {
    return widgets.ShowErrorPrompt(message) == PromptAnswer::Continue ? ExitCodeStartupFailure : 0;
}

} // namespace

int RunProgram(void (*entry)()) {
    const std::unique_ptr<WidgetLayer> widgets = CreateWidgetLayer();
    // The prompt is shown while the application still exists, so that it has its windows.
    TApplication application(nullptr, *widgets);
    try {
        entry();
        return 0;
    } catch (const EAbort&) {
        return 0;
    } catch (const std::exception& error) {
        return StartupFailed(*widgets, error.what());
    } catch (...) {
        return StartupFailed(*widgets, "Unbekannter Fehler");
    }
}

} // namespace ui
