#include "form/main_form.hpp"

#include "text/text_measures.hpp"

TForm1* Form1 = nullptr;

const ui::FormClassInfo& TForm1::Published() {
    static constexpr ui::PublishedField fields[] = {
        ui::Field<&TForm1::Button1>("Button1"),
        ui::Field<&TForm1::EdtErgebnis>("EdtErgebnis"),
        ui::Field<&TForm1::EdtWortSuche>("EdtWortSuche"),
        ui::Field<&TForm1::EdtStringEingabe>("EdtStringEingabe"),
        ui::Field<&TForm1::EdtStringZeichenZahl>("EdtStringZeichenZahl"),
        ui::Field<&TForm1::Label1>("Label1"),
        ui::Field<&TForm1::Label2>("Label2"),
        ui::Field<&TForm1::Label3>("Label3"),
        ui::Field<&TForm1::LBLErgebnis>("LBLErgebnis"),
    };
    static constexpr ui::PublishedMethod methods[] = {
        ui::Method<&TForm1::Button1Click>("Button1Click"),
        ui::Method<&TForm1::EdtStringEingabeChange>("EdtStringEingabeChange"),
    };
    static constexpr ui::FormClassInfo info{"TForm1", fields, methods};
    return info;
}

void TForm1::Button1Click(ui::TObject*) {
    const std::string word = EdtWortSuche->Text();
    const std::string text = EdtStringEingabe->Text();
    EdtErgebnis->SetText(text::IntegerToText(text::WordPosition(word, text)));
}

void TForm1::EdtStringEingabeChange(ui::TObject*) {
    const std::string text = EdtStringEingabe->Text();
    EdtStringZeichenZahl->SetText(text::IntegerToText(text::StringLength(text)));
}
