// Painting from colour rows: which components a definition enables, the
// style texts, a grid as a whole against one of its columns, the
// complementary font colour, and which edit backgrounds take a condition's
// colour. Grid and edit colours are checked on pixels of grabbed images.

#include "module/windows/ColourComponents.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The head section enables components with "Y", "N" and a lower-case "y". Only the "Y" ones are
// loaded, as the next test shows, so the lower-case value does not enable. gdHead carries one
// condition, with text colour, background and message.
const char* kDefinition = "<colormanager><head>"
                          "<component name=\"gdHead\" enable=\"Y\"><condition value=\"A=1\" colorx=\"0\" "
                          "bkcolor=\"255\" msg=\"red\"/></component>"
                          "<component name=\"gdOff\" enable=\"N\"/>"
                          "<component name=\"gdLower\" enable=\"y\"/>"
                          "<component name=\"edWhite\" enable=\"Y\"/>"
                          "<component name=\"edYellow\" enable=\"Y\"/>"
                          "</head><body>"
                          "<component name=\"NB004\" enable=\"Y\"/>"
                          "</body></colormanager>";

// The value runs from after "key=" up to the next ';'. "colorx" is found after the first ';'. A
// key that is absent, or an empty text, gives "".
TEST(StyleValue, ReadsAKeyUpToTheNextSemicolon) {
    const struct {
        const char* text;
        const char* key;
        const char* want;
    } cases[] = {
        {"bkcolor=255;colorx=0", "bkcolor", "255"}, {"bkcolor=255;colorx=0", "colorx", "0"},
        {"bold=Y", "bold", "Y"},                    {"colorx=';bkcolor=5", "colorx", ""},
        {"bkcolor=255", "italic", ""},              {"", "bkcolor", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StyleValue(c.text, c.key), c.want) << c.text << " " << c.key;
    }
}

// Load keeps the enabled components of the named section in document order. It joins each one to
// the window's child with the same object name; edWhite has no such child here, so its Control is
// null.
TEST(TColorComponents, OnlyComponentsEnabledWithYAreRead) {
    QWidget window;
    auto* grid = new QWidget(&window);
    grid->setObjectName("gdHead");
    auto* lines = new QWidget(&window);
    lines->setObjectName("gdBody1");
    TColorComponents head;
    head.Load(&window, "head", kDefinition);
    std::vector<std::string> names;
    for (const TColorComponent& component : head.Items) {
        names.push_back(component.ComponentName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"gdHead", "edWhite", "edYellow"}));
    EXPECT_EQ(head.Items[0].Control, grid);
    ASSERT_EQ(head.Items[0].Conditions.size(), 1u);
    EXPECT_EQ(head.Items[0].Conditions[0].Msg, "red");
    EXPECT_EQ(head.Items[1].Control, nullptr) << "a component naming no control paints nothing";

    // The body component NB004 names a column, not a widget. Its Control is the line grid gdBody1,
    // and both lookups return a pointer into Items.
    TColorComponents body;
    body.Load(&window, "body", kDefinition);
    ASSERT_EQ(body.Items.size(), 1u);
    EXPECT_EQ(body.Items[0].Control, lines) << "a line column colours the line grid";
    EXPECT_EQ(body.FindByColumn("NB004"), &body.Items[0]);
    EXPECT_EQ(body.FindColorComponent("gdBody1", "NB004"), &body.Items[0]);

    // Unreadable XML makes Load throw.
    EXPECT_THROW(head.Load(&window, "head", "<colormanager"), Exception);
}

// A grid of two rows coloured from a colour dataset keyed by CODE.
struct ColouredGrid {
    // The colour dataset has a key column, a column named after the grid component and a column
    // named after the data field AMT. Each holds a style text per row.
    explicit ColouredGrid(const char* componentSection) {
        rows.AddField("CODE", data::FieldType::String, 4);
        rows.AddField("NAME", data::FieldType::String, 10);
        rows.AddField("AMT", data::FieldType::Float);
        rows.CreateDataSet();
        colours.AddField("CODE", data::FieldType::String, 4);
        colours.AddField("gdHead", data::FieldType::String, 60);
        colours.AddField("AMT", data::FieldType::String, 60);
        colours.CreateDataSet();
        source.SetDataSet(&rows);
        grid = new ui::DBGrid(&window);
        grid->setObjectName("gdHead");
        grid->SetColor(Qt::white);
        grid->SetDataSource(&source);
        window.resize(400, 200);
        grid->resize(400, 200);
        // Load runs only after the grid has its object name and parent, so it can find the grid as
        // the control of gdHead.
        components.Load(&window, "head", componentSection);
        // ReadScope puts rows on the row being painted, so CODE is that row's key for the lookup
        // in colours. ok is AND-ed, so one failure stays false until it is reset.
        grid->OnCalcCellColors = [this](ui::DBGrid& g, int row, int column, QColor& background, QColor& text) {
            QFont font;
            const data::DataSet::ReadScope read(rows, static_cast<uint32_t>(row));
            // The call comes before "&& ok", so it still runs for every cell after a failure.
            ok = components.ApplyGridColours(&g, g.Model().FieldOf(column)->FieldName(), background, text, font,
                                             colours, Variant(rows.FieldByName("CODE").AsString()), "CODE") &&
                 ok;
        };
    }
    // The same code goes into both datasets, which joins the grid row to its style row.
    void Row(const char* code, const char* gridStyle, const char* amountStyle) {
        rows.Append();
        rows.FieldByName("CODE").SetAsString(code);
        rows.FieldByName("NAME").SetAsString(std::string("name ") + code);
        rows.FieldByName("AMT").SetAsFloat(1);
        rows.Post();
        colours.Append();
        colours.FieldByName("CODE").SetAsString(code);
        colours.FieldByName("gdHead").SetAsString(gridStyle);
        colours.FieldByName("AMT").SetAsString(amountStyle);
        colours.Post();
    }
    // The colour of a cell a little inside its left edge, above its text.
    QColor CellPixel(int row, int column) {
        // Showing the window and handling events lays out and paints the grid before the image is
        // taken.
        window.show();
        QApplication::processEvents();
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        return image.pixelColor(cell.left() + 1, cell.top() + 1);
    }
    // This runs the callback directly from white on black, without painting, and returns the text
    // colour the callback set.
    QColor CellTextColour(int row, int column) {
        QColor background = Qt::white;
        QColor text = Qt::black;
        grid->OnCalcCellColors(*grid, row, column, background, text);
        return text;
    }
    QWidget window;
    data::DataSet rows{"cdsMain"};
    data::DataSet colours{"cdsMainColor"};
    data::DataSource source;
    ui::DBGrid* grid = nullptr;
    TColorComponents components;
    bool ok = true;
};

TEST(ApplyGridColours, AWholeGridComponentPaintsEveryCellOfTheRow) {
    ColouredGrid g("<colormanager><head><component name=\"gdHead\" enable=\"Y\"/></head></colormanager>");
    // The number keeps red in its low byte. So 255 gives (255,0,0), 65280 (0xFF00) gives (0,255,0)
    // and 16711680 (0xFF0000) gives (0,0,255).
    g.Row("01", "bkcolor=255;colorx=255", "");
    g.Row("02", "", "");
    g.Row("03", "bkcolor=65280;colorx=0;bold=Y", "");
    // "red" is not a number, so this row makes the callback report a failure.
    g.Row("04", "bkcolor=red", "");
    const int columns = g.grid->model()->columnCount();
    for (int column = 0; column < columns; ++column) {
        EXPECT_EQ(g.CellPixel(0, column), QColor(255, 0, 0)) << "255 is red: red in the low byte";
        EXPECT_EQ(g.CellPixel(1, column), QColor(Qt::white)) << "a row with an empty style keeps the grid's colours";
        EXPECT_EQ(g.CellPixel(2, column), QColor(0, 255, 0));
    }
    g.ok = true; // the pictures painted the unreadable row 04 as well
    // Red text on a red background comes back as 255 minus each channel: (255,0,0) becomes
    // (0,255,255). Row 03's black text on green is not equal to its background, so it is kept.
    EXPECT_EQ(g.CellTextColour(0, 0), QColor(0, 255, 255)) << "red on red reads in the complement";
    EXPECT_EQ(g.CellTextColour(2, 0), QColor(Qt::black));
    EXPECT_TRUE(g.ok);
    g.CellTextColour(3, 0);
    EXPECT_FALSE(g.ok) << "a colour that is no number is an error of the cell";
}

TEST(ApplyGridColours, AColumnComponentColoursOnlyItsColumn) {
    ColouredGrid g("<colormanager><head><component name=\"gdHead\" enable=\"Y\"/></head>"
                   "<body/></colormanager>");
    // The column component is put beside the whole-grid one, as a line component of this grid would be.
    TColorComponent column;
    column.ComponentName = "AMT";
    column.Control = g.grid;
    column.ColumnName = "AMT";
    // Items holds only the loaded gdHead before the push, so erasing begin() afterwards leaves
    // only the AMT column component.
    g.components.Items.push_back(column);
    g.components.Items.erase(g.components.Items.begin());
    // The red grid style has no component left to apply it, so only AMT's blue 16711680 should
    // show.
    g.Row("01", "bkcolor=255", "bkcolor=16711680");
    int amount = -1;
    // The AMT column's index is looked up from the model instead of assumed from the field order.
    for (int c = 0; c < g.grid->model()->columnCount(); ++c) {
        amount = g.grid->Model().FieldOf(c)->FieldName() == "AMT" ? c : amount;
    }
    ASSERT_GE(amount, 0);
    for (int c = 0; c < g.grid->model()->columnCount(); ++c) {
        EXPECT_EQ(g.CellPixel(0, c), c == amount ? QColor(0, 0, 255) : QColor(Qt::white)) << c;
    }
}

TEST(ApplyRowColours, OnlyAWhiteEditTakesTheBackground) {
    QWidget window;
    auto* white = new QLineEdit(&window);
    white->setObjectName("edWhite");
    auto* yellow = new QLineEdit(&window);
    yellow->setObjectName("edYellow");
    QPalette palette = white->palette();
    palette.setColor(QPalette::Base, Qt::white);
    white->setPalette(palette);
    palette.setColor(QPalette::Base, Qt::yellow);
    yellow->setPalette(palette);
    // Moving the yellow edit down keeps the two edits from overlapping.
    yellow->move(0, 40);
    data::DataSet colours{"cdsMainColor"};
    colours.AddField("edWhite", data::FieldType::String, 60);
    colours.AddField("edYellow", data::FieldType::String, 60);
    colours.CreateDataSet();
    colours.Append();
    colours.FieldByName("edWhite").SetAsString("bkcolor=255;colorx=16711680;italic=Y");
    colours.FieldByName("edYellow").SetAsString("bkcolor=255;colorx=65535");
    colours.Post();

    TColorComponents components;
    components.Load(&window, "head", kDefinition);
    // The colours are saved before any style is applied, which is what RestoreControlColours later
    // returns to.
    components.SaveControlColours();
    components.ApplyRowColours(colours);
    window.show();
    QApplication::processEvents();
    // The pixel sits 4 pixels in from the right and top edges, inside the edit's frame.
    const auto inside = [](QWidget* edit) { return edit->grab().toImage().pixelColor(edit->width() - 4, 4); };
    EXPECT_EQ(inside(white), QColor(255, 0, 0));
    // 16711680 is blue and differs from the red background, so it is used as given.
    EXPECT_EQ(white->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_TRUE(white->font().italic());
    EXPECT_EQ(inside(yellow), QColor(Qt::yellow)) << "a fixed background stays";
    // 65535 is (255,255,0), yellow, the same as this edit's background, so it comes back as
    // (0,0,255).
    EXPECT_EQ(yellow->palette().color(QPalette::Text), QColor(0, 0, 255))
        << "yellow text on the yellow edit reads in the complement";

    components.RestoreControlColours();
    EXPECT_EQ(inside(white), QColor(Qt::white));
    EXPECT_FALSE(white->font().italic());

    // A style that cannot be read leaves the edit as it was.
    colours.Edit();
    colours.FieldByName("edWhite").SetAsString("bkcolor=x");
    colours.Post();
    components.ApplyRowColours(colours);
    EXPECT_EQ(inside(white), QColor(Qt::white));
}

} // namespace
} // namespace corvane
