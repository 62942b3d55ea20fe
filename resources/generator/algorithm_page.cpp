// The algorithm page: the digit-by-digit cube root in the letters the program
// itself uses (f, f1, f2, d, d1, d3, d2), with a worked example. The window
// first shows only its upper left 417 x 281 pixels, so the heading and the
// opening paragraphs come first.

#include "pictures.h"
#include "text_column.h"

#include <QPainter>
#include <stdexcept>
#include <string>

namespace {

// The page is 659 by 742 pixels; with 24-pixel margins the text column is 659 − 48 = 611 pixels
// wide.
constexpr int kWidth = 659;
constexpr int kHeight = 742;
constexpr int kMargin = 24;
constexpr int kLine = 19;      // body line pitch
constexpr int kIndent = 22;    // text beside a bullet or a step number
// Colour of both horizontal rules, under the subtitle and above the footer.
const QColor kBlue(28, 78, 196);

} // namespace

QImage drawAlgorithmPage()
{
    QImage page = whitePage(kWidth, kHeight);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QFont title = dejaVu("DejaVu Sans", 28, true);
    const QFont subtitle = dejaVu("DejaVu Sans", 17);
    const QFont body = dejaVu("DejaVu Sans", 14);
    const QFont section = dejaVu("DejaVu Sans", 14, true);
    // Every body paragraph, bullet and step passes its UTF-8 text through bindPhrases before
    // layout.
    const auto para = [&](TextColumn &column, const char *text, int indent = 0,
                          const QString &marker = {}) {
        column.paragraph(bindPhrases(QString::fromUtf8(text)), body, kLine, indent, marker);
    };
    // A section heading first skips 7 pixels, then takes one bold line with a pitch of kLine + 2 =
    // 21.
    const auto heading = [&](TextColumn &column, const char *text) {
        column.skip(7);
        column.line(QString::fromUtf8(text), section, kLine + 2);
    };
    const auto bullet = [&](TextColumn &column, const char *text) {
        para(column, text, kIndent, QStringLiteral("\u2022"));
    };
    // Steps are marked "1)", "2)" and so on, indented like the bullets.
    const auto step = [&](TextColumn &column, int number, const char *text) {
        para(column, text, kIndent, QString::number(number) + u')');
    };

    // Text starts 12 pixels from the top; the title and subtitle lines use pitches 38 and 24
    // instead of kLine.
    TextColumn column(painter, kMargin, 12, kWidth - 2 * kMargin);
    column.line(QString::fromUtf8("Алгоритм"), title, 38);
    column.line(QString::fromUtf8("извлечения кубического корня по одной цифре"), subtitle, 24);
    column.skip(6);
    column.rule(kBlue, 2);
    column.skip(8);

    para(column, "Корень находится цифра за цифрой, как частное при делении уголком: "
                 "число разбивается на тройки цифр, и каждая следующая тройка даёт "
                 "одну новую цифру корня.");
    column.skip(4);
    para(column, "Обозначения: f — начальная группа цифр, d — уже найденные цифры корня, "
                 "f1 — остаток, f2 — остаток с приписанными цифрами, d2 — следующая "
                 "цифра корня.");

    heading(column, "Подготовка");
    bullet(column, "Убираем запятую: умножаем число на 1000 в такой степени k, чтобы оно "
                   "стало целым. Корень тогда получит k знаков после запятой.");
    // Group sizes 6, 4 and 5 for remainders 0, 1 and 2 leave a multiple of three behind: 7 digits
    // put 4 into f and leave one triple.
    bullet(column, "Считаем цифры полученного числа. Если их количество делится на 3 "
                   "без остатка, берём в f первые 6 цифр, при остатке 1 — первые 4, "
                   "при остатке 2 — первые 5. Остальные цифры делятся ровно на тройки.");
    bullet(column, "d — целый кубический корень из f, то есть наибольшее число, куб "
                   "которого не больше f. Первый остаток {f1 = f − d³.}");

    heading(column, "Шаги");
    step(column, 1, "Сносим следующие три цифры: приписываем их к f1 справа, получаем f2.");
    step(column, 2, "Вычисляем {d1 = 300d²} и {d3 = 30d.}");
    // The trial digit is capped at 9 and then lowered one at a time, the same rule stepOf in the
    // engine follows.
    step(column, 3, "Находим следующую цифру корня d2. Пробуем {d2 = f2 div d1} "
                    "(но не больше 9) и, пока {f2 − d1·d2 − d3·d2² − d2³ < 0,} "
                    "уменьшаем d2 на 1 — это поправка.");
    step(column, 4, "Новый остаток {f1 = f2 − d1·d2 − d3·d2² − d2³;} приписываем d2 "
                    "к d справа.");
    step(column, 5, "Повторяем шаги 1–4, пока не будут использованы все цифры числа.");
    column.skip(6);
    para(column, "В конце делим d на 10 в степени k, то есть ставим запятую перед "
                 "последними k цифрами. Корень получается усечённым, без округления.");

    heading(column, "Пример: ∛2 с двумя знаками после запятой, k = 2");
    const auto example = [&](const char *text) {
        column.line(bindPhrases(QString::fromUtf8(text)), body, kLine);
    };
    // The figures check: 12³ = 1728 ≤ 2000 < 13³ = 2197; digit 6 needs 259 200 + 12 960 + 216 =
    // 272 376 > 272 000, while 5 needs 216 000 + 9 000 + 125 = 225 125, leaving 46 875.
    example("2 · 1000² = 2 000 000: 7 цифр, остаток 1; f = 2000, d = 12, "
            "f1 = 2000 − 1728 = 272.");
    example("f2 = 272 000, d1 = 300 · 144 = 43 200, d3 = 360, "
            "d2 = 272 000 div 43 200 = 6;");
    example("но 272 000 − 259 200 − 12 960 − 216 < 0, поэтому поправка: d2 = 5;");
    example("f1 = 272 000 − 216 000 − 9 000 − 125 = 46 875, d = 125.");
    example("Цифр больше нет: 125 / 10² = 1,25.");

    // The address closes the page under the second blue line.
    const int footerTop = kHeight - 42;
    // footerTop is 742 − 42 = 700; body text that ends within 8 pixels of it stops the generator
    // with an error instead of running into the footer.
    if (column.y() + 8 > footerTop)
        throw std::runtime_error("the algorithm page runs to y " + std::to_string(column.y())
                                 + ", into its footer at " + std::to_string(footerTop));
    // The footer is its own column fixed at footerTop, so its place does not depend on how far the
    // body ran.
    TextColumn footer(painter, kMargin, footerTop, kWidth - 2 * kMargin);
    footer.rule(kBlue, 2);
    footer.skip(8);
    // The value of kWebAddress is appended in parentheses after the Russian caption.
    footer.line(QString::fromUtf8("velmora: кубический корень с любой точностью (")
                    + QLatin1String(kWebAddress) + u')',
                body, kLine);
    return page;
}
