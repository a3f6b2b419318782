/*
 * Links the form's components and handlers to their names and computes its two results, the length
 * of the entered text and the position of the search word in it. Each handler reads the edits
 * afresh, so nothing is kept between events.
 */
#include "form/main_form.hpp"

#include "text/text_measures.hpp"

TForm1* Form1 = nullptr;

const ui::FormClassInfo& TForm1::Published() {
    static constexpr ui::PublishedField fields[] = {
        WORTSUCHE_PUBLISHED_FIELD(TForm1, Button1),
        WORTSUCHE_PUBLISHED_FIELD(TForm1, EdtErgebnis),
        WORTSUCHE_PUBLISHED_FIELD(TForm1, EdtWortSuche),
        WORTSUCHE_PUBLISHED_FIELD(TForm1, EdtStringEingabe),
        WORTSUCHE_PUBLISHED_FIELD(TForm1, EdtStringZeichenZahl),
        WORTSUCHE_PUBLISHED_FIELD(TForm1, Label1),
        WORTSUCHE_PUBLISHED_FIELD(TForm1, Label2),
        WORTSUCHE_PUBLISHED_FIELD(TForm1, Label3),
        WORTSUCHE_PUBLISHED_FIELD(TForm1, LBLErgebnis),
    };
    static constexpr ui::PublishedMethod methods[] = {
        WORTSUCHE_PUBLISHED_METHOD(TForm1, Button1Click),
        WORTSUCHE_PUBLISHED_METHOD(TForm1, EdtStringEingabeChange),
    };
    // Static, so the returned reference outlives the call.
    static constexpr ui::FormClassInfo info{"TForm1", fields, methods};
    return info;
}

void TForm1::Button1Click(ui::TObject*) {
    // The component pointers start as null, so both handlers need the form's fields bound first.
    const std::string word = EdtWortSuche->Text();
    const std::string text = EdtStringEingabe->Text();
    EdtErgebnis->SetText(text::IntegerToText(text::WordPosition(word, text)));
}

void TForm1::EdtStringEingabeChange(ui::TObject*) {
    const std::string text = EdtStringEingabe->Text();
    EdtStringZeichenZahl->SetText(text::IntegerToText(text::StringLength(text)));
}
