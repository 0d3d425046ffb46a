#pragma once
// The server's chart control (ZR_CREATEGRAPHIC): TChartWinHook makes a TZRGraphic, whose series the
// server creates, fills, titles and saves as an image file in the client's temporary folder. The
// first series fixes the primary diagram; one secondary diagram of another type may follow; a pie
// is only ever the first diagram and then draws on a polar plane.
#include "remote/controls/chartwidget.h"
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>

class QFrame;
class QScrollBar;

// The scrolling chart area: the chart widget sits in a content frame sized by the zoom factor.
class TKDChart : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double MinZoom = 0.1, MaxZoom = 10.0;

    explicit TKDChart(QWidget* parent = nullptr);
    TKDChartWidget* chartWidget() const { return m_chart; }
    double zoom() const { return m_zoom; }
    // Steps of 0.15, kept between MinZoom and MaxZoom.
    void zoomStep(bool in);
    void applyZoom();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    TKDChartWidget* m_chart;
    QFrame* m_content;
    double m_zoom = 1.0;
};

struct TChartPoint {
    double value = 0;
    QString label;
    double date1 = 0, date2 = 0;
    uint32_t colour = 0;
};

struct TChartSeries {
    std::vector<TChartPoint> points;
    bool onPrimary = true;
    int type = 0;
    uint32_t colour = 0;
    QString name;
    // What the models hold of it already: its column and how many of its points.
    int column = -1;
    size_t written = 0;
};

class TZRGraphic : public QWidget, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TZRGraphic::clicked, hook, &TObjectHook::click, on);
    }
    bool linkDoubleClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TZRGraphic::dlbclicked, hook, &TObjectHook::dblclick, on);
    }
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TZRGraphic::rclicked, hook, &TObjectHook::rclick, on);
    }
    explicit TZRGraphic(QWidget* parent = nullptr);

    TKDChart* chartArea() const { return m_area; }
    TKDChartWidget* chartWidget() const { return m_area->chartWidget(); }
    const std::map<int, TChartSeries>& series() const { return m_series; }

    // The new series' id, or -1 for a type outside 1 to 15 (its id is used up all the same).
    int createSerie(int type, const QString& name);
    bool deleteSerie(int id);
    void addPoint(int id, const TChartPoint& point);
    void refresh(bool rebuild);
    void setTitle(const QString& title, const QString& subtitle, uint32_t colour, int alignment, bool bottom);
    void setLegend(int position, uint32_t background, bool visible);
    void setAxisVisible(bool on);
    void setRangeY(double a, double b, double step);
    void set3D(bool on);
    bool axisLabels() const { return m_axisLabels; }
    bool rangeFixed() const { return m_rangeFixed; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void clicked();
    void rclicked(zrint x, zrint y);
    void dlbclicked();

private:
    void rebuild(bool full);
    void autoRange();

    TKDChart* m_area;
    QScrollBar* m_bar;
    std::map<int, TChartSeries> m_series;
    int m_lastId = 0;
    bool m_rangeFixed = false;
    bool m_axisLabels = true;
    bool m_clearModels = false;
    double m_dataMin = 0, m_dataMax = 0, m_shownMin = 0, m_shownMax = 0;
    // The labels of series 1 in order, shared with the bottom axes that show them.
    std::shared_ptr<QStringList> m_labels = std::make_shared<QStringList>();
};

class TChartWinHook : public TControlHook {
    Q_OBJECT
public:
    TChartWinHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void setServerMouseDown(bool on) override;
    TZRGraphic* graphic() const;
    // Grabs the chart into the temporary folder under `name`: whether it was written, and the path
    // in Windows form (empty when the name is refused).
    std::pair<bool, QString> saveImage(const QString& name, const QByteArray& format);

private:
    void filterClicks(bool on);
};

// Enters the chart hook in the component factory's table.
void registerChartHooks();
