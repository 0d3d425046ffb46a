#pragma once
// The session's simple charts: the local-execution commands address them by position in the
// session's TClientChartList, with texts for arguments and results. Each TSimpleKDChart pages through
// its points with a scroll bar; added values appear at its next scale, scroll or type change.
#include "remote/controls/chartwidget.h"
#include "remote/hooks/controlhook.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <map>
#include <vector>

class QScrollBar;

struct TSimpleChartPoint {
    double value = 0;
    QString label;
    int colourIndex = 0;
};

// The colour of a point's colour index (0, 0, 0 for an index outside the table).
QColor chartColor(int index);

class TSimpleKDChart : public TVBox {
    Q_OBJECT
public:
    explicit TSimpleKDChart(QWidget* parent, int number = 0);

    TKDChartWidget* chartWidget() const { return m_chart; }
    QScrollBar* scrollBar() const { return m_bar; }
    int visiblePoints() const { return m_visible; }
    void setVisiblePoints(int n) { m_visible = n; }
    int firstVisible() const { return m_first; }
    int scale() const { return m_scale; }
    double dataMin() const { return m_min; }
    double dataMax() const { return m_max; }
    const std::map<int, std::vector<TSimpleChartPoint>>& series() const { return m_series; }

    void addValue(double value, const QString& label, int colourIndex, int series);
    void clear();
    void setChartType(int type);
    void setScale(int scale);
    void refresh(bool rebuild);

public slots:
    void onScrollValueChanged(int value);

private:
    TKDChartWidget* m_chart;
    QScrollBar* m_bar;
    int m_visible = 5;
    int m_first = 0;
    double m_min = 0, m_max = 0;
    int m_scale = 0;
    int m_number;
    std::map<int, std::vector<TSimpleChartPoint>> m_series;
};

class TClientChartList {
public:
    TClientChartList() = default;
    ~TClientChartList();
    TClientChartList(const TClientChartList&) = delete;
    TClientChartList& operator=(const TClientChartList&) = delete;

    int count() const { return int(m_charts.size()); }
    // The chart at a position (null when gone or outside the list).
    TSimpleKDChart* chart(int index) const;

    QString createChart(QWidget* parent, const QString& number);
    void deleteChart(const QString& index);
    void clearChart(const QString& index);
    void addValue(const QString& index, const QString& value, const QString& label, const QString& colourIndex,
                  const QString& series);
    void setScale(const QString& index, const QString& scale);
    void setChartGeometry(const QString& index, const QString& top, const QString& left, const QString& bottom,
                          const QString& right, const QString& visiblePoints);
    void set3D(const QString& index, const QString& flag);
    void setChartType(const QString& index, const QString& type);

private:
    // The position a text names, or -1 (also for a text that is no number).
    int position(const QString& index) const;
    TSimpleKDChart* live(const QString& index) const;

    std::vector<QPointer<TSimpleKDChart>> m_charts;
};

// Registers the session's chart list maker (every session hook then makes its own list).
void registerChartListMaker();
