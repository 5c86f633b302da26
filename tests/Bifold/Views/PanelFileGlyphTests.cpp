/*
 * Checks which glyph a panel row gets and that the images behind two of the glyphs can be loaded
 * and tinted. The glyph tests compare values from fileGlyph() and glyph(), and PrintTo makes a
 * mismatch readable. The bundle tests go from resource lookup to the drawn pixmap. The last test
 * removes the resources, but in a child process, so the other tests keep them.
 */
#include "Bifold/Views/Panel/PanelFileGlyph.h"

#include "Bifold/Views/BifoldBundle.h"
#include "Bifold/Views/Panel/FileKindIcon.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The resources' cleanup function is declared at global namespace, as the registration is: the
// main module's bundle accessor registers them, this takes the bundle away.
static void unregisterBifoldResources()
{
    Q_CLEANUP_RESOURCE(Bifold);
}

namespace Bifold {

// Found by GoogleTest in the glyph's own namespace.
void PrintTo(const PanelFileGlyph &glyph, std::ostream *out);
void PrintTo(const PanelFileGlyph &glyph, std::ostream *out)
{
    // Without this overload a failed comparison would show raw bytes. Only a symbol carries a
    // name, so the other two kinds print just a word. With no default branch, a compiler can warn
    // when a kind is added.
    switch (glyph.kind()) {
    case PanelFileGlyph::Case::symbol:
        *out << "symbol " << glyph.symbolName().toStdString();
        return;
    case PanelFileGlyph::Case::markdown:
        *out << "markdown";
        return;
    case PanelFileGlyph::Case::html:
        *out << "html";
        return;
    }
}

namespace {

// Sets neither a file nor a volume URL, so the glyph of such a row can come only from its kind,
// flags and title.
PanelRow row(const QString &title, PanelRow::Kind kind)
{
    PanelRow made;
    made.id = title;
    made.title = title;
    made.kind = kind;
    return made;
}

PanelRow fileRow(const QString &title)
{
    return row(title, PanelRow::Kind::file);
}

TEST(PanelFileGlyph, FilesAreJudgedByTheirExtensionInLowerCase)
{
    // Only what follows the last dot counts, whatever its case: ".hidden.png" is a photo. A name
    // with just a leading dot, no dot or nothing after the dot has no usable extension and gets
    // the plain document, as do unknown ones such as "x.qqq".
    const struct
    {
        QString name;
        PanelFileGlyph glyph;
    } cases[] = {
        {u"README.MD"_s, PanelFileGlyph::markdown()},
        {u"notes.Markdown"_s, PanelFileGlyph::markdown()},
        {u"a.mdown"_s, PanelFileGlyph::markdown()},
        // Known to the MIME database as Markdown, without an extension of the short list.
        {u"draft.mkd"_s, PanelFileGlyph::markdown()},
        {u"index.HTM"_s, PanelFileGlyph::html()},
        {u"page.html"_s, PanelFileGlyph::html()},
        {u"a.JPG"_s, PanelFileGlyph::symbol(u"photo"_s)},
        {u"b.png"_s, PanelFileGlyph::symbol(u"photo"_s)},
        {u"clip.mov"_s, PanelFileGlyph::symbol(u"film"_s)},
        {u"clip.mp4"_s, PanelFileGlyph::symbol(u"film"_s)},
        {u"a.pdf"_s, PanelFileGlyph::symbol(u"doc"_s)},
        {u"a.zip"_s, PanelFileGlyph::symbol(u"doc"_s)},
        {u"x.qqq"_s, PanelFileGlyph::symbol(u"doc"_s)},
        {u".bashrc"_s, PanelFileGlyph::symbol(u"doc"_s)},
        {u"Makefile"_s, PanelFileGlyph::symbol(u"doc"_s)},
        {u"trailing."_s, PanelFileGlyph::symbol(u"doc"_s)},
        {u".hidden.png"_s, PanelFileGlyph::symbol(u"photo"_s)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(PanelFileGlyph::fileGlyph(c.name), c.glyph);
        // Asked again: the cached answer is the same.
        EXPECT_EQ(PanelFileGlyph::fileGlyph(c.name), c.glyph);
        // The way through a row must agree with the direct call, as a plain file row is judged by
        // its name.
        EXPECT_EQ(PanelFileGlyph::glyph(fileRow(c.name)), c.glyph);
    }
}

TEST(PanelFileGlyph, RowsByKindLinksAndURL)
{
    const PanelRow folder = row(u"Docs"_s, PanelRow::Kind::directory);
    // A copy that differs only in the link flag, so the flag alone explains the other glyph. It
    // also outranks the extension, as the link named a.md shows.
    PanelRow folderLink = folder;
    folderLink.isSymlink = true;
    PanelRow markdownLink = fileRow(u"a.md"_s);
    markdownLink.isSymlink = true;
    // A search hit is judged by the name in its URL, not by its title.
    PanelRow hit = fileRow(u"shown title"_s);
    // The title has no extension and would give the plain document, so an HTML glyph proves that
    // the URL was used.
    hit.fileURL = FileURL::fromPath(u"/tmp/found/page.htm"_s);
    // Named like a Markdown file on purpose: the kind must decide before the extension is looked
    // at.
    PanelRow volume = row(u"Stick.md"_s, PanelRow::Kind::volume);
    volume.volumeURL = FileURL::fromPath(u"/media/Stick/"_s);

    EXPECT_EQ(PanelFileGlyph::glyph(PanelRow::parent()),
              PanelFileGlyph::symbol(u"arrow.uturn.backward"_s));
    EXPECT_EQ(PanelFileGlyph::glyph(folder), PanelFileGlyph::symbol(u"folder"_s));
    EXPECT_EQ(PanelFileGlyph::glyph(folderLink), PanelFileGlyph::symbol(u"link"_s));
    EXPECT_EQ(PanelFileGlyph::glyph(markdownLink), PanelFileGlyph::symbol(u"link"_s));
    EXPECT_EQ(PanelFileGlyph::glyph(hit), PanelFileGlyph::html());
    // With no URL set, the title is what remains to judge by.
    EXPECT_EQ(PanelFileGlyph::glyph(fileRow(u"no url.png"_s)), PanelFileGlyph::symbol(u"photo"_s));
    EXPECT_EQ(PanelFileGlyph::glyph(volume), PanelFileGlyph::symbol(u"externaldrive"_s));
}

TEST(BifoldBundle, HoldsBothFileKindImagesInTwoSizesAndTintsThem)
{
    for (const QString &name : {u"FileMarkdown"_s, u"FileHTML"_s}) {
        SCOPED_TRACE(name.toStdString());
        // The plain name holds the 16 pixel image and the name with "@2x" the one of 32 pixels for
        // doubled displays.
        for (const auto &[variant, side] : {std::pair{name, 16}, std::pair{name + u"@2x"_s, 32}}) {
            const std::optional<QString> path = bifoldBundle().resourcePath(variant, u"png");
            // Stops the test before the path is dereferenced below.
            ASSERT_TRUE(path.has_value());
            const QImage image(*path);
            EXPECT_EQ(image.size(), QSize(side, side));
            EXPECT_TRUE(image.hasAlphaChannel());
        }

        // Drawn in the colour asked for, wherever it has ink.
        const QImage tinted = FileKindIcon::pixmap(name, 16, 2, QColor(10, 200, 30)).toImage();
        // A side of 16 at a scale of 2 makes 32 real pixels.
        EXPECT_EQ(tinted.size(), QSize(32, 32));
        int inked = 0;
        for (int y = 0; y < tinted.height(); ++y) {
            for (int x = 0; x < tinted.width(); ++x) {
                const QColor pixel = tinted.pixelColor(x, y);
                // Partly transparent edge pixels can lose colour precision through premultiplied
                // alpha, so only fully opaque ones are compared exactly.
                if (pixel.alpha() < 255)
                    continue;
                ++inked;
                EXPECT_EQ(pixel.rgb(), QColor(10, 200, 30).rgb());
            }
        }
        // An empty image would pass the loop without one comparison, so some opaque pixels are
        // required.
        EXPECT_GT(inked, 20);
    }
    // An unknown name gives a null pixmap and does not end the process, unlike a missing bundle.
    EXPECT_TRUE(FileKindIcon::pixmap(u"NoSuchImage"_s, 16, 1, Qt::black).isNull());
}

TEST(BifoldBundleDeathTest, AMissingBundleEndsTheProcessWithItsName)
{
    // In this style the child process runs the test binary again and reaches this test from its
    // start, so the accessor call below registers the resources there as well before they are
    // removed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    (void)bifoldBundle();
    // The block runs in the child alone, which leaves the resources of the parent registered. The
    // child has to die and its error output has to match the text.
    EXPECT_DEATH(
        {
            unregisterBifoldResources();
            (void)ResourceBundle::locate(u"BifoldPackage_Bifold");
        },
        "unable to find bundle named BifoldPackage_Bifold");
}

} // namespace
} // namespace Bifold
