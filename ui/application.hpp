#pragma once

#include "ui/components.hpp"
#include "ui/exceptions.hpp"
#include "ui/form_reader.hpp"
#include "ui/published.hpp"
#include "ui/widget_layer.hpp"

#include <memory>
#include <optional>
#include <string>

namespace ui {

// When set, a form class must have a form description of its own; CreateForm fails without.
extern bool RequireDerivedFormResource;

// The first application object made becomes the global Application until it is freed. It is
// the host of the forms it creates: their windows are made on its platform's widget layer, the
// exceptions of their handlers come to its prompt, and closing its main form ends it.
class TApplication : public TComponent, public FormHost {
public:
    static constexpr std::string_view StaticClassName = "TApplication";
    TApplication(TComponent* owner, Platform& platform);
    ~TApplication() override;
    std::string_view ClassName() const override { return StaticClassName; }

    void Initialize();

    // Makes a form of class T owned by the application and built from the description named
    // after T. `ref` holds the form from before its construction on and is cleared again if
    // construction fails. The first form made becomes the main form.
    template <class T> void CreateForm(T*& ref) {
        auto form = std::make_unique<T>(this);
        ref = form.get();
        try {
            BuildForm(*form, T::Published());
            AdoptForm(std::move(form));
        } catch (...) {
            ref = nullptr;
            throw;
        }
    }

    // Shows the main form and delivers events until the application is terminated.
    void Run();
    void Terminate();
    bool Terminated() const noexcept { return terminated_; }

    TForm* MainForm() const noexcept { return mainForm_; }
    std::string Title() const;
    void SetTitle(std::string_view title);

    // Reports an exception that escaped an event handler; abort ends the application.
    void HandleException(const std::exception& error) override;

    Platform& Host() const noexcept { return platform_; }
    WidgetLayer& Widgets() const noexcept override { return platform_.Widgets(); }

private:
    void FormClosed(TForm& form) override;
    void BuildForm(TForm& form, const FormClassInfo& info);
    void AdoptForm(std::unique_ptr<TForm> form);

    Platform& platform_;
    TForm* mainForm_ = nullptr;
    std::optional<std::string> title_;
    bool terminated_ = false;
};

// The global application object; exists while RunProgram runs.
extern TApplication* Application;

// The process entry around a program's entry: readies the platform and Application, runs
// `entry`, reports an exception that escapes it in the error prompt, and frees everything.
// `argc` and `argv` are main()'s, for platforms that read their own options. Returns the
// process exit code: 0 after a normal end or an abort in the prompt, 217 when the user goes
// on after a failed start.
int RunProgram(int argc, char** argv, void (*entry)());

inline constexpr int ExitCodeStartupFailure = 217;

} // namespace ui
