/* VUrara: the dashboards' chart drawer (column charts and pies, in SVG).
 *
 *   var c = new VUrara(selector, options, language);  c.refresh();
 *
 * options: fontFamilyName, showTitle, showLegend, legendFontSize,
 * labelType ("DATETIME" or "STRING"), labelPeriodType ("HOUR", "DAY",
 * "MONTH"), timeLabelFormat ("H", "D", "MMM"), labelFontSize, axes,
 * series: [{name, type: "COLUMNS" | "PIE", color, colors, unit, decimals,
 * icon, iconFont, iconFontSize, values, timeCategories, labelCategories}].
 * A null value draws no column. The chart follows its box's width and is
 * drawn again by refresh() (the page calls it when the sidebar folds). */
(function (global) {
  'use strict';
  var NS = 'http://www.w3.org/2000/svg';
  var MONTHS = {
    fr: ['janv.', 'févr.', 'mars', 'avr.', 'mai', 'juin', 'juil.', 'août', 'sept.', 'oct.', 'nov.', 'déc.'],
    de: ['Jan', 'Feb', 'Mär', 'Apr', 'Mai', 'Jun', 'Jul', 'Aug', 'Sep', 'Okt', 'Nov', 'Dez'],
    it: ['gen', 'feb', 'mar', 'apr', 'mag', 'giu', 'lug', 'ago', 'set', 'ott', 'nov', 'dic'],
    es: ['ene', 'feb', 'mar', 'abr', 'may', 'jun', 'jul', 'ago', 'sep', 'oct', 'nov', 'dic'],
    ca: ['gen', 'febr', 'març', 'abr', 'maig', 'juny', 'jul', 'ag', 'set', 'oct', 'nov', 'des'],
    en: ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec']
  };

  function el(name, attrs, parent) {
    var e = document.createElementNS(NS, name);
    for (var k in attrs) if (Object.prototype.hasOwnProperty.call(attrs, k)) e.setAttribute(k, attrs[k]);
    if (parent) parent.appendChild(e);
    return e;
  }

  function text(parent, x, y, s, attrs) {
    var t = el('text', attrs || {}, parent);
    t.setAttribute('x', x);
    t.setAttribute('y', y);
    t.textContent = s;
    return t;
  }

  function niceStep(span) {
    var raw = span / 5, mag = Math.pow(10, Math.floor(Math.log(raw) / Math.LN10));
    var n = raw / mag;
    return (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * mag;
  }

  function fmt(v, decimals) {
    var d = decimals === undefined ? 2 : decimals;
    var s = (Math.round(v * Math.pow(10, d)) / Math.pow(10, d)).toString();
    return s;
  }

  function VUrara(selector, options, language) {
    this.selector = selector;
    this.options = options || {};
    this.language = language || 'en';
    this.refresh();
  }

  VUrara.prototype.box = function () { return document.querySelector(this.selector); };

  VUrara.prototype.timeLabel = function (iso) {
    var d = new Date(iso);
    if (isNaN(d.getTime())) return String(iso);
    var f = this.options.timeLabelFormat;
    if (f === 'H') return String(d.getHours());
    if (f === 'D') return String(d.getDate());
    var names = MONTHS[this.language] || MONTHS.en;
    return names[d.getMonth()];
  };

  VUrara.prototype.labels = function (s) {
    var self = this;
    if (s.timeCategories) return s.timeCategories.map(function (t) { return self.timeLabel(t); });
    return (s.labelCategories || []).map(String);
  };

  VUrara.prototype.refresh = function () {
    var box = this.box();
    if (!box) return;
    while (box.firstChild) box.removeChild(box.firstChild);
    var series = this.options.series || [];
    if (!series.length) return;
    if (series[0].type === 'PIE') this.drawPie(box, series[0]);
    else this.drawColumns(box, series);
  };

  // The chart takes the height its panel box was given (a page that sizes
  // its charts to the window), else its own.
  VUrara.prototype.svg = function (box, height) {
    var width = Math.max(box.clientWidth || 0, 260);
    var given = box.parentNode && box.parentNode.style && box.parentNode.style.height ?
      box.parentNode.clientHeight : 0;
    if (given >= 120) height = given;
    var svg = el('svg', {
      width: width, height: height, viewBox: '0 0 ' + width + ' ' + height,
      'font-family': this.options.fontFamilyName || 'sans-serif', role: 'img'
    }, box);
    return {svg: svg, width: width, height: height};
  };

  VUrara.prototype.drawColumns = function (box, series) {
    var o = this.options, labelSize = parseInt(o.labelFontSize || '14', 10);
    var legend = o.showLegend !== false;
    var c = this.svg(box, 300), svg = c.svg;
    var left = 56, right = 12, top = legend ? 34 : 14, bottom = 32;
    var plotW = c.width - left - right, plotH = c.height - top - bottom;
    var labels = this.labels(series[0]);
    var n = labels.length;
    var lo = 0, hi = 0;
    series.forEach(function (s) {
      (s.values || []).forEach(function (v) {
        if (v === null || v === undefined) return;
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      });
    });
    if (hi === lo) hi = lo + 1;
    var step = niceStep(hi - lo);
    lo = Math.floor(lo / step) * step;
    hi = Math.ceil(hi / step) * step;
    var y = function (v) { return top + plotH - (v - lo) / (hi - lo) * plotH; };
    var unit = series[0].unit || '';
    for (var g = lo; g <= hi + step / 2; g += step) {
      el('line', {x1: left, x2: left + plotW, y1: y(g), y2: y(g), stroke: '#e3e8ee'}, svg);
      text(svg, left - 6, y(g) + 4, fmt(g, 2), {'text-anchor': 'end', 'font-size': 11, fill: '#6b7785'});
    }
    text(svg, 4, top - 6, unit.trim(), {'font-size': 11, fill: '#6b7785'});
    el('line', {x1: left, x2: left + plotW, y1: y(Math.max(lo, 0)), y2: y(Math.max(lo, 0)), stroke: '#9aa5b1'}, svg);
    var slot = plotW / Math.max(n, 1), groupW = slot * 0.8, barW = groupW / series.length;
    var every = Math.max(1, Math.ceil(n * labelSize * 1.6 / plotW));
    for (var i = 0; i < n; i++) {
      var x0 = left + i * slot + (slot - groupW) / 2;
      series.forEach(function (s, k) {
        var v = (s.values || [])[i];
        if (v === null || v === undefined) return;
        var y0 = y(Math.max(lo, 0)), y1 = y(v);
        var r = el('rect', {
          x: x0 + k * barW, y: Math.min(y0, y1), width: Math.max(barW - 1, 1),
          height: Math.max(Math.abs(y1 - y0), 1), fill: s.color || '#3a87ad'
        }, svg);
        el('title', {}, r).textContent = s.name + ': ' + fmt(v, s.decimals) + (s.unit || '');
      });
      if (i % every === 0)
        text(svg, left + i * slot + slot / 2, top + plotH + labelSize + 4, labels[i],
             {'text-anchor': 'middle', 'font-size': labelSize, fill: '#2b3440'});
    }
    if (legend) {
      var lx = left, fontSize = parseInt(o.legendFontSize || '14', 10);
      series.forEach(function (s) {
        el('rect', {x: lx, y: 8, width: 14, height: 14, rx: 3, fill: s.color || '#3a87ad'}, svg);
        var t = text(svg, lx + 20, 20, s.name, {'font-size': fontSize, fill: '#2b3440'});
        lx += 34 + (t.getComputedTextLength ? t.getComputedTextLength() : s.name.length * 8);
      });
    }
  };

  VUrara.prototype.drawPie = function (box, s) {
    var c = this.svg(box, 280), svg = c.svg;
    var values = (s.values || []).map(function (v) { return Math.max(Number(v) || 0, 0); });
    var total = values.reduce(function (a, b) { return a + b; }, 0);
    var labels = this.labels(s), colors = s.colors || [];
    var r = Math.min(c.height / 2 - 16, c.width / 4), cx = r + 16, cy = c.height / 2;
    var angle = -Math.PI / 2;
    values.forEach(function (v, i) {
      var share = total > 0 ? v / total : 0;
      var a1 = angle + share * 2 * Math.PI;
      var shape;
      if (share >= 0.9999) {
        shape = el('circle', {cx: cx, cy: cy, r: r, fill: colors[i] || '#3a87ad'}, svg);
      } else if (share > 0) {
        var large = share > 0.5 ? 1 : 0;
        var d = 'M' + cx + ',' + cy + ' L' + (cx + r * Math.cos(angle)) + ',' + (cy + r * Math.sin(angle)) +
                ' A' + r + ',' + r + ' 0 ' + large + ' 1 ' + (cx + r * Math.cos(a1)) + ',' + (cy + r * Math.sin(a1)) + ' Z';
        shape = el('path', {d: d, fill: colors[i] || '#3a87ad', stroke: '#fff'}, svg);
      }
      if (shape) el('title', {}, shape).textContent = labels[i] + ': ' + fmt(v, s.decimals) + (s.unit || '');
      var ly = 24 + i * 24;
      el('rect', {x: 2 * r + 40, y: ly - 12, width: 14, height: 14, rx: 3, fill: colors[i] || '#3a87ad'}, svg);
      text(svg, 2 * r + 60, ly, labels[i] + ' ' + fmt(v, s.decimals) + (s.unit || '') +
           (total > 0 ? ' (' + Math.round(share * 100) + ' %)' : ''), {'font-size': 13, fill: '#2b3440'});
      angle = a1;
    });
  };

  global.VUrara = VUrara;
})(window);
