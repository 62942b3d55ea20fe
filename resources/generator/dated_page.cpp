// The dated picture: a short anecdote told by a laboratory assistant. The
// window first shows its upper left 417 x 281 pixels, so the title and the
// opening sit there.

#include "pictures.h"
#include "text_column.h"

#include <QPainter>
#include <stdexcept>
#include <string>

namespace {

constexpr int kWidth = 513;
constexpr int kHeight = 395;
constexpr int kMargin = 22;
constexpr int kLine = 19;

const char *const kParagraphs[] = {
    "Мне неожиданно повысили зарплату. Я лаборант, а в лаборатории быстро "
    "привыкаешь: один опыт — ещё не результат.",

    "Поэтому радоваться я не спешил. Пересчитал деньги — сумма сошлась "
    "с ведомостью. Пересчитал ещё раз, медленно, — снова сошлась. Дома "
    "попросил пересчитать жену, чтобы исключить ошибку наблюдателя. "
    "У жены тоже сошлось, только купюр стало на одну меньше: она сразу "
    "учла мои будущие расходы.",

    "Наутро я показал расчётный листок заведующему. Он долго рассматривал "
    "его на свет, потом крепко пожал мне руку:",

    "— Поздравляю, коллега! Первый воспроизводимый результат нашей "
    "лаборатории за десять лет.",

    "Статью уже пишем. Первым автором, по справедливости, будет главный "
    "бухгалтер.",
};

} // namespace

QImage drawDatedPage()
{
    QImage page = whitePage(kWidth, kHeight);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QFont title = dejaVu("DejaVu Serif", 24, true);
    const QFont body = dejaVu("DejaVu Serif", 14);

    TextColumn column(painter, kMargin, 16, kWidth - 2 * kMargin);
    column.line(QString::fromUtf8("Прибавка"), title, 34);
    column.skip(8);
    for (const char *text : kParagraphs) {
        QString paragraph = bindPhrases(QString::fromUtf8(text));
        // A line of dialogue keeps its dash with the first word.
        if (paragraph.startsWith(QChar(0x2014)))
            paragraph[1] = QChar(0x00A0);
        column.paragraph(paragraph, body, kLine);
        column.skip(7);
    }
    if (column.y() > kHeight - 12)
        throw std::runtime_error("the anecdote runs to y " + std::to_string(column.y())
                                 + " of " + std::to_string(kHeight));
    return page;
}
