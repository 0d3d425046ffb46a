// The chart control through a real session against the test server: made by ZR_CREATEGRAPHIC through
// the component factory, its series created, filled and deleted, titled, zoomed and saved by the
// server; the client's answers (series ids, deletions, saved files) decoded by the server's own
// codec; the session's chart list made with the session.
#include "demosession.h"
#include "formsession.h"

#include "remote/controls/chart.h"
#include "remote/controls/chartlist.h"
#include "remote/controls/controlplugins.h"
#include "remote/controls/registration.h"
#include "lib_base/clientutils.h"
#include "platform/locale.h"
#include "remote/session/terminal_hook.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QChart>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QProcess>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include <atomic>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_chart_session_test {

namespace {

using namespace formsession;
namespace f = ts::f;

constexpr uint16_t kLines = 401, kPie = 402, kRange = 403;

ts::Message serie(uint16_t id, int type, const char* name) {
    return {id, wire::ZR_GRPCREATESERIE, {f::Int(type), f::String(name), f::Int(0), f::Boolean(false)}};
}
ts::Message add(uint16_t id, int series, double value, const char* label, int64_t colour) {
    return {id,
            wire::ZR_GRPADD,
            {f::Int(series), f::Int(0), f::Double(value), f::String(label), f::Datetime(0), f::Datetime(0),
             f::Color(colour)}};
}

std::vector<ts::Message> linesSetup() {
    return {
        serie(kLines, 1, "Vendas"),  // 1: the primary line diagram
        serie(kLines, 4, "Metas"),   // 2: a secondary bar diagram
        serie(kLines, 1, "Custos"),  // 3: drawn by the primary diagram
        serie(kLines, 10, "Fatias"), // 4: a pie after lines: no diagram
        serie(kLines, 16, "Nada"),   // refused: -1, its id 5 used up
        serie(kLines, 12, "Curta"),  // 6
        {kLines, wire::ZR_GRPDELSERIE, {f::Int(6)}},
        {kLines, wire::ZR_GRPDELSERIE, {f::Int(6)}}, // gone already
        serie(kLines, 1, "Nova"),                    // 7, not 6 again
        add(kLines, 1, 10, "Jan", 0x0000FF),
        add(kLines, 1, 20, "Fev", 0x0000FF),
        add(kLines, 1, 15, "Mar", 0x00FF00), // the series takes its last point's colour
        add(kLines, 5, 99, "x", 0),          // the refused series: ignored
        add(kLines, 2, 0, "a", 0xFF0000),
        add(kLines, 2, 50, "b", 0xFF0000),
        add(kLines, 2, 100, "c", 0xFF0000),
        add(kLines, 7, 5, "n", 0x000000),
        {kLines,
         wire::ZR_GRPSETTITLE,
         {f::String("Resultado"), f::String("2026"), f::Color(0x000000), f::Int(3), f::Boolean(false)}},
        {kLines,
         wire::ZR_GRPSETTITLE,
         {f::String("Resultado 2"), f::String("2027"), f::Color(0x000000), f::Int(3), f::Boolean(false)}},
        {kLines,
         wire::ZR_GRPSETTITLE,
         {f::String("Rodap\xe9"), f::String(""), f::Color(0x000000), f::Int(1), f::Boolean(true)}},
        {kLines, wire::ZR_GRPSETLEGENPROP, {f::Int(3), f::Color(0xC0C0C0), f::Int(0), f::Boolean(true)}},
        {kLines, wire::ZR_GRPSETMARGIN, {f::Int(1), f::Int(2), f::Int(3), f::Int(4)}},
        {kLines, wire::ZR_GRPZOOM, {f::Boolean(true)}},
        {kLines, wire::ZR_GRPZOOM, {f::Boolean(true)}},
        // read and consumed without effect
        {kLines, wire::ZR_GRPSETGRADIENT, {f::Int(1), f::Color(0), f::Color(0)}},
        {kLines, wire::ZR_GRPGANTTCONN, {f::Int(1), f::Int(2), f::Int(3)}},
        {kLines, wire::ZR_GRPCHANGEROTATION, {f::Int(1), f::Int(2), f::Boolean(true)}},
        {kLines, wire::ZR_GRPSCROLL, {f::Int(1), f::Int(2)}},
        {kLines, wire::ZR_GRPANIMATE, {f::Boolean(true)}},
        {kLines, wire::ZR_GRPPAGEPOINTS, {f::Int(3)}},
        {kLines, wire::ZR_GRPCHGPAGE, {f::Boolean(true)}},
        {kLines, wire::ZR_GRPSETAXISPROP, {f::Color(0), f::Int(1), f::Color(0), f::Int(2)}},
        {kLines, wire::ZR_HASSRVCLICK, {f::Boolean(true)}},
        {kLines, wire::ZR_GRPSAVETOIMAGE, {f::String("grafico.png"), f::String("PNG")}},
        {kLines, wire::ZR_GRPSAVETOIMAGE, {f::String("grafico.jpg"), f::String("")}}, // the suffix decides
        {kLines, wire::ZR_GRPSAVETOBMP, {f::String("grafico.bmp")}},
        {kLines, wire::ZR_GRPSAVETOBMP, {f::String("grafico.xyz")}}, // no such writer: BMP
        {kLines, wire::ZR_GRPSAVETOIMAGE, {f::String("../fora.png"), f::String("PNG")}},
        {kLines, wire::ZR_GRPSAVETOBMP, {f::String("sub\\fora.bmp")}},
    };
}

std::vector<ts::Message> pieSetup() {
    return {
        serie(kPie, 10, "Pizza"),
        serie(kPie, 4, "Barras"), // a secondary bar diagram on the polar plane
        add(kPie, 1, 30, "A", 0x0000FF),
        add(kPie, 1, 70, "B", 0x00FF00),
        {kPie,
         wire::ZR_GRPSETRANGEY,
         {f::Double(100), f::Double(0), f::Double(10)}}, // nothing on a polar plane
        {kPie, wire::ZR_GRPAXISVISIBLE, {f::Boolean(false)}},
        {kRange, wire::ZR_GRPSETRANGEY, {f::Double(100), f::Double(0), f::Double(10)}},
        serie(kRange, 4, "Fixa"),
        add(kRange, 1, -50, "a", 0),
        add(kRange, 1, 500, "b", 0),
        {kRange, wire::ZR_GRPL3D, {f::Boolean(false)}},
        {kRange, wire::ZR_GRPZOOM, {f::Boolean(false)}},
        {kRange, wire::ZR_GRPZOOM, {f::Boolean(false)}},
        {kRange, wire::ZR_GRPZOOM, {f::Boolean(false)}},
        {kRange, wire::ZR_GRPZOOM, {f::Boolean(false)}},
        {kRange, wire::ZR_GRPZOOM, {f::Boolean(false)}},
        {kRange, wire::ZR_GRPZOOM, {f::Boolean(false)}},
        {kRange, wire::ZR_GRPZOOM, {f::Boolean(false)}},
        {kRange, wire::ZR_GRPZOOM, {f::Boolean(false)}}, // far below 0: kept at the smallest factor
        {kPie, wire::ZR_GRPDELSERIE, {f::Int(2)}},
    };
}

// A message the client answers ends its pack (ZR_GRPSAVETOIMAGE answers without BIT_COMMIT).
bool asks(const ts::Message& m) { return (m.code & wire::BIT_COMMIT) || m.code == wire::ZR_GRPSAVETOIMAGE; }

struct ChartSession : ::testing::Test {
    Responder responder;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    TWindowHook* hook = nullptr;
    // Inside the exchange of the form's first state report.
    SetupPacks setup;

    void SetUp() override {
        registerControlHooks();
        const auto chartAt = [](uint16_t id, int x, int y) {
            return control(
                wire::ZR_CREATEGRAPHIC, id, 0,
                {{id,
                  wire::ZR_SETBOUNDS,
                  {f::Boolean(false), f::Coords(x), f::Coords(y), f::Coords(300), f::Coords(200)}}});
        };
        const auto made = form({chartAt(kLines, 10, 10), chartAt(kPie, 320, 10), chartAt(kRange, 10, 220)});
        std::vector<ts::Message> all = linesSetup();
        for (const ts::Message& m : pieSetup()) all.push_back(m);
        setup.asks = asks;
        setup.split(all);
        server = std::make_unique<ts::Server>(responder.script(made, [this](ts::Session& s, const ts::Message& m, bool& done) {
            if (setup.react(s, m)) return true;
            return endFormOnClose(s, m, done, kForm);
        }));
        server->start();
        client = std::make_unique<SessionClient>(server->port());
        // the whole set-up answered while the session lives on
        // (bounded by the client's limit: the first chart loads its plugin, which takes a sanitizer
        // build on a busy machine far more than the default wait)
        if (!pumpUntil([&] { return client->ended() || setup.done; }, kClientLimit) || client->ended())
            FAIL() << "set-up not done: " << server->wait(1s).text();
        hook = activeForm(*client, [&] { return hookOf<TChartWinHook>(*client, kRange) != nullptr; });
        ASSERT_NE(hook, nullptr) << server->wait(1s).text();
        ASSERT_TRUE(pumpUntil([&] { return setup.done && hook->blockCount() == 0; }, kClientLimit))
            << server->wait(1s).text();
    }
    void TearDown() override {
        if (hook && client && !client->ended()) closeForm(hook, *client, *server);
        client.reset();
    }
    const Transcript& t() const { return responder.transcript; }
    std::vector<int> answers(uint16_t id) const {
        std::vector<int> out;
        for (int i = t().find(wire::ZR_RETURN, id); i >= 0; i = t().find(wire::ZR_RETURN, id, i + 1))
            out.push_back(i);
        return out;
    }
    TZRGraphic* graphic(uint16_t id) {
        auto* h = hookOf<TChartWinHook>(*client, id);
        return h ? h->graphic() : nullptr;
    }
};

QString identify(const QString& path) {
    QProcess p;
    p.start("identify", {"-format", "%m", path});
    if (!p.waitForFinished(int(std::chrono::milliseconds(kClientLimit).count()))) return "identify did not finish";
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

TEST_F(ChartSession, SeriesIdsAnswersAndSavedImages) {
    auto* h = hookOf<TChartWinHook>(*client, kLines);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->createCode(), wire::ZR_CREATEGRAPHIC);
    EXPECT_FALSE(h->takesFocus());
    const auto a = answers(kLines);
    // 7 creations, 2 deletions and 6 saves, in the order asked
    ASSERT_EQ(a.size(), 15u);
    std::vector<int64_t> ids;
    for (int i : {0, 1, 2, 3, 4, 5, 8}) ids.push_back(t().fields(a[size_t(i)], "Int").at(0).integer);
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4, -1, 6, 7}));
    // the first deletion removed the series, the second found none
    EXPECT_EQ(t().fields(a[6], "Boolean").at(0).integer, 1);
    EXPECT_EQ(t().fields(a[7], "Boolean").at(0).integer, 0);

    const QString folder = QString::fromStdString(getTempDir(false));
    QString windows = folder;
    windows.replace('/', '\\');
    const struct {
        const char* name;
        bool saved;
        const char* format;  // what identify reports
    } saves[] = {{"grafico.png", true, "PNG"}, {"grafico.jpg", true, "JPEG"}, {"grafico.bmp", true, "BMP"},
                 {"grafico.xyz", true, "BMP"}, {"../fora.png", false, nullptr}, {"sub\\fora.bmp", false, nullptr}};
    for (size_t i = 0; i < std::size(saves); ++i) {
        const auto fields = t().fields(a[9 + i], "Boolean String");
        EXPECT_EQ(fields.at(0).integer, saves[i].saved ? 1 : 0) << saves[i].name;
        if (!saves[i].saved) {
            EXPECT_EQ(fields.at(1).bytes, "") << saves[i].name;
            continue;
        }
        EXPECT_EQ(QString::fromStdString(fields.at(1).bytes), windows + saves[i].name);
        const QString file = folder + saves[i].name;
        EXPECT_TRUE(identify(file).startsWith(saves[i].format)) << saves[i].name << ": " << identify(file).toStdString();
        QFile::remove(file);
    }
    EXPECT_FALSE(QFile::exists(folder + "../fora.png"));
}

TEST_F(ChartSession, DiagramsModelsLegendAndLook) {
    TZRGraphic* g = graphic(kLines);
    ASSERT_NE(g, nullptr);
    TKDChartWidget* c = g->chartWidget();
    // line primary, bar secondary sharing the primary's left and bottom axes
    ASSERT_EQ(c->diagrams().size(), 2u);
    EXPECT_EQ(diagramKind(c->primaryDiagram()), 1);
    EXPECT_EQ(diagramKind(c->secondaryDiagram()), 4);
    EXPECT_EQ(c->primaryType(), 1);
    EXPECT_FALSE(c->isPolar());
    EXPECT_EQ(c->secondaryDiagram()->axes, c->primaryDiagram()->axes);
    ASSERT_EQ(c->primaryDiagram()->axes.size(), 2u);
    EXPECT_EQ(c->secondaryDiagram()->barGap, 1.0);
    EXPECT_TRUE(c->is3D());
    EXPECT_EQ(c->primaryDiagram()->threeD.depth, 8.0);
    EXPECT_EQ(c->secondaryDiagram()->threeD.depth, 35.0);
    // the series and where they are drawn; 5 refused, 6 deleted
    std::vector<int> ids;
    for (const auto& [id, s] : g->series()) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 7}));
    EXPECT_TRUE(g->series().at(3).onPrimary);
    EXPECT_FALSE(g->series().at(2).onPrimary);
    EXPECT_TRUE(g->series().at(7).onPrimary);  // the primary's type: the primary diagram
    EXPECT_FALSE(g->series().at(2).onPrimary);
    // models: series 1, 3 and 7 in primary columns 0, 2 and 3 (column 1 is series 2's place in the
    // secondary model); the rebuild after the deletion left nothing of series 6
    QStandardItemModel* p = c->primaryModel();
    ASSERT_EQ(p->rowCount(), 3);
    EXPECT_EQ(p->data(p->index(1, 0)).toDouble(), 20);
    QStandardItemModel* s = c->secondaryModel();
    EXPECT_EQ(s->data(s->index(2, 1)).toDouble(), 100);
    EXPECT_EQ(p->data(p->index(0, 3)).toDouble(), 5);  // the empty pie took no column
    // legend: the series' names and last colours
    chart::Legend* l = c->legend();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->texts.value(0), "Vendas");
    EXPECT_EQ(l->colours.value(0), QColor(0, 255, 0));
    EXPECT_EQ(l->texts.value(1), "Metas");
    EXPECT_EQ(l->colours.value(1), QColor(0, 0, 255));
    EXPECT_FALSE(l->texts.contains(5));
    EXPECT_EQ(l->position, chart::Position::South);
    EXPECT_EQ(l->background, QColor(192, 192, 192));
    // bottom labels of series 1, sized for 3 rows
    chart::Axis* bottom = c->primaryDiagram()->axisAt(chart::Position::Bottom);
    ASSERT_TRUE(bottom && bottom->labels);
    EXPECT_EQ(*bottom->labels, QStringList({"Jan", "Fev", "Mar"}));
    EXPECT_EQ(bottom->fontSize, 14);
    // the bar data 0, 50, 100 gave the automatic range 0 to 120
    EXPECT_EQ(c->verticalRange().lower, 0);
    EXPECT_EQ(c->verticalRange().upper, 120);
    // the second title at the same place replaced the first; the footer stays
    std::vector<QString> texts;
    for (const auto& h : c->headerFooters()) texts.push_back(h.text);
    EXPECT_EQ(texts, (std::vector<QString>{"Resultado 2", "2027", "Rodapé", ""}));
    EXPECT_EQ(c->headerFooters().front().position, chart::Position::North);
    EXPECT_EQ(c->headerFooters()[2].position, chart::Position::SouthWest);
    EXPECT_EQ(c->globalLeading(), QMargins(2, 1, 4, 3));
    // zoomed in twice: 1.3 times the viewport
    TKDChart* area = g->chartArea();
    EXPECT_DOUBLE_EQ(area->zoom(), 1.3);
    const QSize view = area->viewport()->size();
    EXPECT_EQ(c->size(), QSize(int(view.width() * area->zoom()), int(view.height() * area->zoom())));

    // a click on the chart goes to the server, which was asked for it
    const int before = t().count(wire::ZR_CLICK, kLines);
    EXPECT_TRUE(waits(hook, [&] { QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(20, 20)); }));
    EXPECT_EQ(t().count(wire::ZR_CLICK, kLines), before + 1);
}

TEST_F(ChartSession, PieFirstAndFixedRange) {
    TZRGraphic* pie = graphic(kPie);
    ASSERT_NE(pie, nullptr);
    TKDChartWidget* c = pie->chartWidget();
    EXPECT_TRUE(c->isPolar());
    EXPECT_EQ(diagramKind(c->primaryDiagram()), 10);
    EXPECT_EQ(c->primaryDiagram()->threeD.depth, 15.0);
    EXPECT_FALSE(c->verticalRange().set);  // the range asked for on a polar plane did nothing
    EXPECT_FALSE(pie->axisLabels());
    EXPECT_FALSE(pie->series().count(2));  // deleted
    // slices: one column each, their own colours, the labels in the legend
    QStandardItemModel* p = c->primaryModel();
    EXPECT_EQ(p->columnCount(), 2);
    EXPECT_EQ(p->data(p->index(0, 1)).toDouble(), 70);
    EXPECT_EQ(c->primaryDiagram()->brush(0, 0).color(), QColor(255, 0, 0));
    EXPECT_EQ(c->primaryDiagram()->brush(0, 1).color(), QColor(0, 255, 0));
    EXPECT_EQ(c->legend()->texts.value(1), "B");

    TZRGraphic* fixed = graphic(kRange);
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->rangeFixed());
    const chart::VerticalRange& r = fixed->chartWidget()->verticalRange();
    EXPECT_EQ(r.lower, 0);
    EXPECT_EQ(r.upper, 100);
    EXPECT_TRUE(r.reversed);
    EXPECT_EQ(r.gridStep, 10);
    EXPECT_FALSE(fixed->chartWidget()->is3D());
    EXPECT_DOUBLE_EQ(fixed->chartArea()->zoom(), TKDChart::MinZoom);
}

TEST_F(ChartSession, TheSessionOwnsItsChartList) {
    TClientChartList* list = client->session->chartList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->createChart(hook->widget(), "3"), "0");
    EXPECT_EQ(list->createChart(nullptr, "3"), "-1");
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->chart(0)->parentWidget(), hook->widget());
}

// Whether the demonstration's chart has both its series, a point for every month.
bool demoChartFilled(SessionClient& client) {
    auto* h = hookOf<TChartWinHook>(client, ts::demo::kDemoChart);
    TZRGraphic* g = h ? h->graphic() : nullptr;
    if (!g || g->series().size() != 2) return false;
    for (const auto& [id, s] : g->series())
        if (s.points.size() != std::size(ts::demo::kChartMonths)) return false;
    return true;
}

// The demonstration: the chart on the first page gets its two series from the server, which fills
// them under the ids the client answered.
TEST(ChartDemo, TheServerFillsTwoSeries) {
    DemoSession demo(false);
    ts::Server& server = *demo.server;
    SessionClient& client = *demo.client;
    const size_t months = std::size(ts::demo::kChartMonths);
    TWindowHook* form = activeForm(client, [&] { return demoChartFilled(client); });
    ASSERT_NE(form, nullptr) << server.wait(1s).text();
    TZRGraphic* g = hookOf<TChartWinHook>(client, ts::demo::kDemoChart)->graphic();
    TKDChartWidget* c = g->chartWidget();
    EXPECT_EQ(diagramKind(c->primaryDiagram()), 1);
    EXPECT_EQ(diagramKind(c->secondaryDiagram()), 4);
    EXPECT_EQ(c->primaryModel()->rowCount(), int(months));
    EXPECT_EQ(c->secondaryModel()->data(c->secondaryModel()->index(5, 1)).toDouble(), ts::demo::kChartSeries[1].values[5]);
    EXPECT_EQ(c->legend()->texts.value(1), QString::fromLatin1(ts::demo::kChartSeries[1].name));
    EXPECT_EQ(c->headerFooters().front().text, "Resultado");
    ASSERT_TRUE(settled(form));
    form->widget()->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

// The demonstration's chart as it is drawn (the charts plugin's scene, rendered as the widget
// renders it): every month label whole under its month, the value axis in the interface
// language's number format, and the line's last value inside the plot, clear of the legend.
TEST(ChartDemo, LabelsInTheInterfacesNumbersAndLaidOutToFit) {
    using Layout = QChart* (*)(TKDChartWidget&, QGraphicsScene&);
    const auto layout =
        reinterpret_cast<Layout>(controlplugins::entry(controlplugins::Plugin::Charts, "lf_charts_layout"));
    if (!layout) LF_UNAVAILABLE("the charts plugin is not built");
    DemoSession demo(false);
    SessionClient& client = *demo.client;
    const size_t months = std::size(ts::demo::kChartMonths);
    TWindowHook* form = activeForm(client, [&] { return demoChartFilled(client); });
    ASSERT_NE(form, nullptr) << demo.server->wait(1s).text();
    TKDChartWidget* widget = hookOf<TChartWinHook>(client, ts::demo::kDemoChart)->graphic()->chartWidget();
    ASSERT_GT(widget->width(), 100);

    const struct {
        platform::UiLanguage language;
        QLocale locale;
    } languages[] = {{platform::UiLanguage::Portuguese, QLocale(QLocale::Portuguese, QLocale::Brazil)},
                     {platform::UiLanguage::English, QLocale(QLocale::English, QLocale::UnitedStates)}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.locale.name().toStdString());
        platform::setUiLanguage(language.language);
        QGraphicsScene scene;
        QChart* chart = layout(*widget, scene);
        ASSERT_NE(chart, nullptr);
        {
            // laid out as the widget's paint lays it out
            QImage image(widget->size(), QImage::Format_ARGB32);
            QPainter painter(&image);
            scene.render(&painter, scene.sceneRect(), scene.sceneRect());
        }
        const QRectF plot = chart->mapRectToScene(chart->plotArea());
        ASSERT_GT(plot.width(), 50);

        // The texts drawn below and left of the plot: the axes' labels, left to right and top down.
        std::vector<std::pair<QRectF, QString>> below, beside;
        for (QGraphicsItem* item : scene.items()) {
            auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
            if (!text || !text->isVisible() || text->toPlainText().isEmpty()) continue;
            const QRectF r = text->sceneBoundingRect();
            if (r.top() >= plot.bottom() - 1 && r.center().x() > plot.left() && r.center().x() < plot.right())
                below.emplace_back(r, text->toPlainText());
            else if (r.right() <= plot.left() + 1 && r.center().y() >= plot.top() - 1 && r.center().y() <= plot.bottom() + 1)
                beside.emplace_back(r, text->toPlainText());
        }
        std::sort(below.begin(), below.end(), [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); });
        std::sort(beside.begin(), beside.end(), [](const auto& a, const auto& b) { return a.first.top() < b.first.top(); });

        // Each month whole, within its own column of the plot.
        ASSERT_EQ(below.size(), months);
        const double column = plot.width() / double(months);
        for (size_t i = 0; i < months; ++i) {
            EXPECT_EQ(below[i].second, QString::fromLatin1(ts::demo::kChartMonths[i]));
            EXPECT_GE(below[i].first.center().x(), plot.left() + column * double(i));
            EXPECT_LE(below[i].first.center().x(), plot.left() + column * double(i + 1));
        }

        // The value axis: numbers of the locale, descending from the top, the fractional ones with
        // its decimal separator.
        ASSERT_GE(beside.size(), 3u);
        double previous = std::numeric_limits<double>::infinity();
        int fractional = 0;
        const QChar other = language.locale.decimalPoint() == QLatin1String(",") ? QLatin1Char('.') : QLatin1Char(',');
        for (const auto& [r, text] : beside) {
            bool ok = false;
            const double value = language.locale.toDouble(text, &ok);
            EXPECT_TRUE(ok) << text.toStdString();
            EXPECT_LT(value, previous) << text.toStdString();
            previous = value;
            EXPECT_FALSE(text.contains(other)) << text.toStdString();
            fractional += text.contains(language.locale.decimalPoint());
        }
        EXPECT_GT(fractional, 0);

        // The line's value labels sit above their points, centred: each whole inside the plot (no
        // clipping) and none under the legend.
        QLineSeries* line = nullptr;
        for (QAbstractSeries* series : chart->series())
            if (auto* l = qobject_cast<QLineSeries*>(series)) line = l;
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(line->pointLabelsVisible());
        const QRectF legend = chart->legend()->sceneBoundingRect();
        ASSERT_TRUE(chart->legend()->isVisible());
        const QFontMetricsF metrics(line->pointLabelsFont());
        const QList<QPointF> points = line->points();
        ASSERT_EQ(size_t(points.size()), months);
        for (int i = 0; i < points.size(); ++i) {
            const QPointF at = chart->mapToScene(chart->mapToPosition(points[i], line));
            const QString text = language.locale.toString(points[i].y());
            const double width = metrics.horizontalAdvance(text);
            const QRectF label(at.x() - width / 2, at.y() - metrics.height(), width, metrics.height());
            EXPECT_TRUE(plot.contains(label)) << i << ": " << text.toStdString();
            EXPECT_FALSE(legend.intersects(label)) << i << ": " << text.toStdString();
        }
    }
    platform::clearUiLanguage();
    ASSERT_TRUE(settled(form));
    form->widget()->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    ts::Result r = demo.server->wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

}  // namespace

}  // namespace controls_chart_session_test
