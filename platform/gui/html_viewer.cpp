#include "platform/gui/html_viewer.h"

#include <QFile>
#include <QImage>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>

#include "platform/gui/detail/qt_text.h"

namespace vostrel::gui {
namespace {

QString DecodeHtml(const QByteArray& bytes) {
  QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
  if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
  return decoder.decode(bytes);
}

// The answer for anything the page may not have: non-null, so the document
// tries no source of its own (a file, a data: address, the network).
QVariant Nothing() { return QByteArray(); }

// An image the page may not have, or one that will not decode. It must be a
// real picture: given one that is not, the document would try the image's name
// as a file on disk.
QVariant NoImage() {
  QImage blank(1, 1, QImage::Format_ARGB32);
  blank.fill(Qt::transparent);
  return blank;
}

QVariant AsResource(int type, const std::optional<std::string>& bytes) {
  const bool usable = bytes && bytes->size() <= HtmlViewer::kMaxResourceBytes;
  if (type == QTextDocument::StyleSheetResource) {
    return usable ? QVariant(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()))) : Nothing();
  }
  if (!usable) return NoImage();
  const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()));
  return image.isNull() ? NoImage() : QVariant(image);
}

}  // namespace

class HtmlBrowser : public QTextBrowser {
 public:
  explicit HtmlBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
  }

  std::function<std::optional<std::string>(const std::string&)>* provider = nullptr;

  QVariant loadResource(int type, const QUrl& url) override {
    if (type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource) return Nothing();
    std::optional<std::string> bytes;
    if (provider != nullptr && *provider) bytes = (*provider)(detail::FromQt(url.toString()));
    return AsResource(type, bytes);
  }
};

HtmlViewer::HtmlViewer(QWidget* parent, std::string name)
    : HtmlViewer(new HtmlBrowser(parent), std::move(name)) {}

HtmlViewer::HtmlViewer(HtmlBrowser* browser, std::string name)
    : Control(std::move(name), browser, browser->viewport()), browser_(browser) {
  browser_->provider = &on_resource;
  QObject::connect(browser_, &QTextBrowser::anchorClicked, [this](const QUrl& url) {
    const std::string address = detail::FromQt(url.toString());
    if (on_link_clicked && IsFollowableLink(address)) on_link_clicked(address);
  });
}

bool HtmlViewer::Navigate(const std::string& path) {
  current_file_ = path;
  const QString file = detail::ToQt(path);
  QFile source(file);
  if (!source.open(QIODevice::ReadOnly)) {
    browser_->clear();
    return false;
  }
  browser_->setHtml(DecodeHtml(source.readAll()));
  return true;
}

bool HtmlViewer::IsFollowableLink(const std::string& url) {
  const QUrl parsed(detail::ToQt(url), QUrl::StrictMode);
  if (!parsed.isValid()) return false;
  const QString scheme = parsed.scheme();  // QUrl keeps schemes in lower case
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !parsed.host().isEmpty();
  return scheme == QLatin1String("mailto") && !parsed.path().isEmpty();
}

std::string HtmlViewer::PlainText() const { return detail::FromQt(browser_->toPlainText()); }

}  // namespace vostrel::gui
