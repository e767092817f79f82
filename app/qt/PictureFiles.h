// Pictures kept by the user: written as PNG or SVG under a name the user chooses, or put on the clipboard.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QWidget;

enum class PictureType { Png, Svg };

// A picture in two forms: its pixels, for PNG and the clipboard, and the same drawn as shapes, for
// SVG. Both are made only when asked for: the sheet of every tiling is large.
struct Picture {
    QSize size;              // in pixels
    QSizeF shapeUnits;       // the units the shapes are drawn in over the whole picture; empty: pixels
    double pixelRatio = 1.0; // device pixels per pixel of the desktop, for the file's stated size
    std::function<QImage()> pixels;
    std::function<void(QPainter&)> shapes;
};

// What the file dialog is asked: its title, the folder and the name it offers, and the type it
// offers first.
struct SaveQuestion {
    QString title;
    QString folder;
    QString name; // with its ending
    PictureType type = PictureType::Png;
};
// The name the user chose, and the type chosen in the dialog.
struct SaveAnswer {
    QString path;
    PictureType type = PictureType::Png;
};
// Asks the user for a name; nothing when the user cancels. Replaceable, so that tests answer.
using SaveDialog = std::function<std::optional<SaveAnswer>(QWidget& parent, const SaveQuestion& question)>;
// Tells the user that something failed. Replaceable, so that tests read it.
using MessageShow = std::function<void(QWidget& parent, const QString& title, const QString& text)>;

// The dialog's types, as it lists them.
QString pngFilter();
QString svgFilter();

// Where a chosen name is written and as what: its ending decides when it is .png or .svg (in any
// case); any other name is written as the type chosen in the dialog, and a name with no ending
// gets that type's.
SaveAnswer settledAnswer(const SaveAnswer& answer);

// Writes the picture under path, whole or not at all: it is written beside the name and takes the
// name only once complete, so a failure leaves no part of it there and an older file as it was.
// On failure, reason says why (the system's words where the system gave them).
bool writePicture(const QString& path, PictureType type, const Picture& picture, QString& reason);

// The one place the window and the list keep pictures through: the folder last used, offered
// again for the rest of the run, and the type last chosen.
class PictureSaver final : public QObject {
public:
    explicit PictureSaver(QObject* parent = nullptr);

    // Asks for a name, offering baseName with the last type's ending in the last folder, and
    // writes the picture there. A failure is shown in a message box over parent naming the file
    // and the reason; a cancelled dialog does nothing. True when a file was written.
    bool save(QWidget& parent, const QString& title, const QString& baseName, const Picture& picture);
    // The picture's pixels on the clipboard, as an image.
    static void copy(const Picture& picture);

    QString folder() const { return m_folder; }
    void setDialog(SaveDialog dialog) { m_dialog = std::move(dialog); }
    void setMessageShow(MessageShow show) { m_show = std::move(show); }

    static SaveDialog fileDialog();
    static MessageShow messageBox();

private:
    QString m_folder;
    PictureType m_type = PictureType::Png;
    SaveDialog m_dialog;
    MessageShow m_show;
};
