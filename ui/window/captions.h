// The texts of the window in its two languages, and the texts it starts with.
#pragma once

#include <QLocale>
#include <QString>

namespace velmora::ui {

// The five captions the language buttons rewrite.
struct Captions {
  QString title;      // Label1; its leading blanks push the words to the right
  QString precision;  // Label2
  QString start;      // Button1
  QString clear;      // Button2
  QString window;     // the window caption
};

// What the window shows before either language button has been touched. The
// title is not the Russian one: it has one blank less in front and trailing
// blanks, and the window caption has no blank before the parenthesis.
inline Captions startupCaptions() {
  return {QString(29, u' ') + QStringLiteral("Извлечение кубического корня") + QString(28, u' '),
          QStringLiteral("количество разрядов"), QStringLiteral("пуск"),
          QStringLiteral("очистить"), QStringLiteral("velmora(tessaline)")};
}

inline Captions russianCaptions() {
  return {QString(30, u' ') + QStringLiteral("Извлечение кубического корня"),
          QStringLiteral("количество разрядов"), QStringLiteral("пуск"),
          QStringLiteral("очистить"), QStringLiteral("velmora (tessaline)")};
}

inline Captions englishCaptions() {
  return {QString(35, u' ') + QStringLiteral("Finding the cube root"),
          QStringLiteral("number of significant digits"), QStringLiteral("start"),
          QStringLiteral("clear"), QStringLiteral("velmora (tessaline)")};
}

// The window's own messages, in the language of the window: the refusal of a
// text that is no radicand, a run that ended without a result or a reason
// (its worker crashed, was killed or could not be started), and a result
// that could not be saved. The errors the window shares with its platform
// ("Invalid floating point operation.", "Out of memory.") keep their texts.
struct Messages {
  QString ok;  // the error box's button
  QString notANumber;
  QString unexpected;
  QString saveFailed;  // "%1": the file, "%2": why
  QString cannotOpen;
  QString cannotWrite;
  QString cannotReplace;
};

inline Messages russianMessages() {
  return {QStringLiteral("ОК"),
          QStringLiteral("Подкоренное выражение должно быть неотрицательным десятичным числом."),
          QStringLiteral("Вычисление неожиданно прервалось."),
          QStringLiteral("Не удалось сохранить результат в файл «%1»: %2"),
          QStringLiteral("файл не открывается для записи"),
          QStringLiteral("запись не удалась"),
          QStringLiteral("файл не удалось поставить на место")};
}

inline Messages englishMessages() {
  return {QStringLiteral("OK"),
          QStringLiteral("The radicand must be a non-negative decimal number."),
          QStringLiteral("The run ended unexpectedly."),
          QStringLiteral("The result could not be saved to \"%1\": %2"),
          QStringLiteral("the file cannot be opened for writing"),
          QStringLiteral("writing failed"),
          QStringLiteral("the file could not be put in place")};
}

// The progress dialog of a long run speaks the language of the window.
struct ProgressCaptions {
  QString digits;  // "%1" digits after the comma established of "%2"
  QString cancel;
  QLocale numbers;  // groups the digit counts as the language does
};

inline ProgressCaptions russianProgress() {
  return {QStringLiteral("Знаков после запятой: %1 из %2"), QStringLiteral("Отмена"),
          QLocale(QLocale::Russian)};
}

inline ProgressCaptions englishProgress() {
  return {QStringLiteral("Digits after the comma: %1 of %2"), QStringLiteral("Cancel"),
          QLocale(QLocale::English)};
}

// The entry of the entry box's context menu that opens the working of the last
// extraction, and the caption of the window that shows it.
struct WorkingCaptions {
  QString entry;
  QString window;
};

inline WorkingCaptions russianWorking() {
  return {QStringLiteral("Показать решение"), QStringLiteral("Решение")};
}

inline WorkingCaptions englishWorking() {
  return {QStringLiteral("Show the working"), QStringLiteral("The working")};
}

// The entry box's own entries for a result shown in it, and the names the box
// and the pictures go by for assistive tools.
struct ResultCaptions {
  QString goTo;         // the menu entry, Ctrl+G
  QString goToTitle;    // its dialog
  QString goToLabel;    // "%1": the last digit after the comma there is
  QString save;         // the menu entry, Ctrl+S
  QString saveTitle;    // its file dialog
  QString saveFilter;   // the kinds of file it offers
  QString saveName;     // the file name it proposes
  QString digitAt;      // "%1": the digit after the comma before the cursor
  QString entryName;    // what assistive tools call the entry box
  QString algorithmName;   // Image1
  QString decorationName;  // Image2
  QString datedName;       // Image3
};

inline ResultCaptions russianResult() {
  return {QStringLiteral("Перейти к знаку…"),
          QStringLiteral("Перейти к знаку"),
          QStringLiteral("Знак после запятой, от 1 до %1:"),
          QStringLiteral("Сохранить результат…"),
          QStringLiteral("Сохранить результат"),
          QStringLiteral("Текст (*.txt);;Все файлы (*)"),
          QStringLiteral("корень.txt"),
          QStringLiteral("Знак %1 после запятой"),
          QStringLiteral("Подкоренное выражение и результат"),
          QStringLiteral("Алгоритм извлечения кубического корня по одной цифре"),
          QStringLiteral("Эмблема velmora"),
          QStringLiteral("Рассказ «Прибавка»")};
}

inline ResultCaptions englishResult() {
  return {QStringLiteral("Go to digit…"),
          QStringLiteral("Go to digit"),
          QStringLiteral("Digit after the comma, 1 to %1:"),
          QStringLiteral("Save result…"),
          QStringLiteral("Save result"),
          QStringLiteral("Text (*.txt);;All files (*)"),
          QStringLiteral("root.txt"),
          QStringLiteral("Digit %1 after the comma"),
          QStringLiteral("Radicand and result"),
          QStringLiteral("The algorithm of the cube root, digit by digit"),
          QStringLiteral("The velmora emblem"),
          QStringLiteral("The story \"A raise\"")};
}

}  // namespace velmora::ui
