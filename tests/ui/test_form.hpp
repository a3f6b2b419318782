#pragma once

#include "ui/components.hpp"
#include "ui/published.hpp"

namespace wortsuche_test {

// A small form class: one button field and one handler. Counts its live instances, so that
// tests see when forms are freed.
class TTestForm : public ui::TForm {
public:
    explicit TTestForm(ui::TComponent* owner) : TForm(owner) { ++live_; }
    TTestForm(ui::TComponent* owner, ui::FormHost& host) : TForm(owner, host) { ++live_; }
    ~TTestForm() override { --live_; }

    ui::TButton* Button1 = nullptr;

    int clicks = 0;
    ui::TObject* lastSender = nullptr;
    void Button1Click(ui::TObject* sender) {
        ++clicks;
        lastSender = sender;
    }

    static const ui::FormClassInfo& Published();
    static int Live() noexcept { return live_; }

private:
    inline static int live_ = 0;
};

// Publishes what TTestForm does under its own class name; its embedded description names a
// handler that is not published.
class TBrokenForm : public TTestForm {
public:
    using TTestForm::TTestForm;
    static const ui::FormClassInfo& Published();
};

// A form class for which the program holds no description.
class TNoSuchForm : public TTestForm {
public:
    using TTestForm::TTestForm;
    static const ui::FormClassInfo& Published();
};

} // namespace wortsuche_test
