// Pictures kept by the user: the file dialog, the writing of PNG and SVG files whole, the clipboard.
#include "app/qt/PictureFiles.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgGenerator>

#include <cmath>

namespace {

QString endingOf(PictureType type)
{
    return type == PictureType::Svg ? QStringLiteral("svg") : QStringLiteral("png");
}

// A picture's pixels per metre, as a viewer reads its size from it: 96 pixels an inch at a pixel
// ratio of 1.
int dotsPerMetre(double pixelRatio)
{
    return static_cast<int>(std::lround(96.0 / 0.0254 * pixelRatio));
}

QString firstFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

bool encodePng(QIODevice& out, const Picture& picture, QString& reason)
{
    QImage image = picture.pixels();
    if (image.isNull()) {
        reason = QStringLiteral("画像を作るためのメモリが足りません");
        return false;
    }
    image.setDotsPerMeterX(dotsPerMetre(picture.pixelRatio));
    image.setDotsPerMeterY(dotsPerMetre(picture.pixelRatio));
    QImageWriter writer(&out, "png");
    if (writer.write(image))
        return true;
    reason = writer.errorString();
    return false;
}

bool encodeSvg(QIODevice& out, const Picture& picture, QString& reason)
{
    QSvgGenerator generator;
    generator.setOutputDevice(&out);
    generator.setSize(picture.size);
    generator.setViewBox(
        QRectF(QPointF(0, 0), picture.shapeUnits.isEmpty() ? QSizeF(picture.size) : picture.shapeUnits));
    generator.setResolution(static_cast<int>(std::lround(96.0 * picture.pixelRatio)));
    generator.setTitle(QStringLiteral("itanarabe"));
    generator.setDescription(QStringLiteral("板並べ"));
    QPainter painter;
    if (painter.begin(&generator)) {
        picture.shapes(painter);
        if (painter.end())
            return true;
    }
    reason = QStringLiteral("SVG を作れませんでした");
    return false;
}

// Every byte, or the system's reason why not. A write that runs out of room stops short without
// an error, and the next one says why: Qt's buffered writing would lose the first and keep a
// shortened file.
bool writeAll(QSaveFile& file, const QByteArray& bytes, QString& reason)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            reason = file.errorString();
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

QString pngFilter()
{
    return QStringLiteral("PNG 画像 (*.png)");
}

QString svgFilter()
{
    return QStringLiteral("SVG 画像 (*.svg)");
}

SaveAnswer settledAnswer(const SaveAnswer& answer)
{
    SaveAnswer settled = answer;
    const QString suffix = QFileInfo(answer.path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        settled.type = PictureType::Png;
    } else if (suffix == QLatin1String("svg")) {
        settled.type = PictureType::Svg;
    } else if (suffix.isEmpty()) {
        if (!settled.path.endsWith(QLatin1Char('.')))
            settled.path += QLatin1Char('.');
        settled.path += endingOf(settled.type);
    }
    return settled;
}

bool writePicture(const QString& path, PictureType type, const Picture& picture, QString& reason)
{
    reason.clear();
    if (QFileInfo(path).isDir()) {
        reason = QStringLiteral("同じ名前のフォルダーがあります");
        return false;
    }
    // Made whole in memory first, so that nothing is opened on the disk for a picture that
    // cannot be made, and every write to the disk is seen to succeed.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!(type == PictureType::Png ? encodePng(buffer, picture, reason) : encodeSvg(buffer, picture, reason)))
            return false;
    }
    // Never written straight under the name, even where the folder allows no file beside it.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason = QStringLiteral("このフォルダーにはファイルを作れません (%1)").arg(file.errorString());
        return false;
    }
    QString why;
    if (writeAll(file, bytes, why) && file.commit())
        return true;
    reason = QStringLiteral("書き込めませんでした (%1)").arg(why.isEmpty() ? file.errorString() : why);
    file.cancelWriting();
    return false;
}

PictureSaver::PictureSaver(QObject* parent)
    : QObject(parent), m_folder(firstFolder()), m_dialog(fileDialog()), m_show(messageBox())
{
}

bool PictureSaver::save(QWidget& parent, const QString& title, const QString& baseName, const Picture& picture)
{
    const SaveQuestion question{title, m_folder, baseName + QLatin1Char('.') + endingOf(m_type), m_type};
    const std::optional<SaveAnswer> answer = m_dialog(parent, question);
    if (!answer || answer->path.isEmpty())
        return false;
    const SaveAnswer settled = settledAnswer(*answer);
    QString reason;
    if (!writePicture(settled.path, settled.type, picture, reason)) {
        m_show(parent, QStringLiteral("itanarabe"),
               QStringLiteral("画像を保存できませんでした。\n\nファイル: %1\n理由: %2")
                   .arg(QDir::toNativeSeparators(settled.path), reason));
        return false;
    }
    m_folder = QFileInfo(settled.path).absolutePath();
    m_type = settled.type;
    return true;
}

void PictureSaver::copy(const Picture& picture)
{
    QImage image = picture.pixels();
    if (image.isNull())
        return;
    image.setDotsPerMeterX(dotsPerMetre(picture.pixelRatio));
    image.setDotsPerMeterY(dotsPerMetre(picture.pixelRatio));
    QGuiApplication::clipboard()->setImage(image);
}

SaveDialog PictureSaver::fileDialog()
{
    return [](QWidget& parent, const SaveQuestion& question) -> std::optional<SaveAnswer> {
        QFileDialog dialog(&parent, question.title, question.folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters({pngFilter(), svgFilter()});
        dialog.selectNameFilter(question.type == PictureType::Svg ? svgFilter() : pngFilter());
        dialog.setDefaultSuffix(endingOf(question.type));
        dialog.selectFile(question.name);
        // A name typed without an ending gets the one of the type chosen last.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(endingOf(filter == svgFilter() ? PictureType::Svg : PictureType::Png));
        });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return SaveAnswer{dialog.selectedFiles().constFirst(),
                          dialog.selectedNameFilter() == svgFilter() ? PictureType::Svg : PictureType::Png};
    };
}

MessageShow PictureSaver::messageBox()
{
    return [](QWidget& parent, const QString& title, const QString& text) {
        // Plain text: the file's name is the user's and may hold anything.
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, &parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
}
