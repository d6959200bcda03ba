#pragma once

class QTabWidget;
class QWidget;

// The tab widget whose page this widget is, or null: a page sits in the tab widget's internal
// stacked widget, so its tab is reached through the tab widget.
QTabWidget* TabWidgetOfPage(const QWidget* page);
