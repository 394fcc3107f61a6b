/* Routing of the schematic's links, in grid cells: the shortest path of
   horizontal and vertical steps from an output pin to an input pin that
   keeps out of the cells the blocks take, with as few turns as it can.
   WRoute(busy, x1, y1, x2, y2, W, H): busy(x, y) tells a taken cell; the
   answer lists the corner cells from start to end (a straight elbow when
   no free path exists). */
(function (w) {
  "use strict";
  w.WRoute = function (busy, x1, y1, x2, y2, W, H) {
    var n = W * H, cost = new Int32Array(n * 4).fill(-1), from = new Int32Array(n * 4).fill(-1);
    var dx = [1, 0, -1, 0], dy = [0, 1, 0, -1], q = [], head = 0, best = -1;
    function free(x, y) {
      if (x < 0 || y < 0 || x >= W || y >= H) return false;
      if ((x === x1 && y === y1) || (x === x2 && y === y2)) return true;
      return !busy(x, y);
    }
    if (x1 < 0 || y1 < 0 || x1 >= W || y1 >= H) return elbow();
    /* States are cell * 4 + heading; a turn costs as much as 5 steps. */
    for (var d = 0; d < 4; d++) {
      var s0 = (y1 * W + x1) * 4 + d;
      cost[s0] = d === 0 ? 0 : 5;
      q.push(s0);
    }
    while (head < q.length) {
      var s = q[head++], c = s >> 2, h = s & 3, x = c % W, y = (c - x) / W;
      if (x === x2 && y === y2) {
        if (best < 0 || cost[s] < cost[best]) best = s;
        continue;
      }
      for (var k = 0; k < 4; k++) {
        if (k === ((h + 2) & 3)) continue;
        var nx = x + dx[k], ny = y + dy[k];
        if (!free(nx, ny)) continue;
        var t = (ny * W + nx) * 4 + k, v = cost[s] + 1 + (k === h ? 0 : 5);
        if (cost[t] < 0 || v < cost[t]) {
          cost[t] = v;
          from[t] = s;
          q.push(t);
        }
      }
      if (q.length > n * 16) break;
    }
    if (best < 0) return elbow();
    var cells = [];
    for (var p = best; p >= 0; p = from[p]) cells.push([(p >> 2) % W, ((p >> 2) - (p >> 2) % W) / W]);
    cells.reverse();
    var out = [cells[0]];
    for (var i = 1; i < cells.length - 1; i++) {
      var a = cells[i - 1], b = cells[i], e = cells[i + 1];
      if ((a[0] === b[0]) !== (b[0] === e[0])) out.push(b);
    }
    if (cells.length > 1) out.push(cells[cells.length - 1]);
    return out;
    function elbow() {
      var mx = Math.round((x1 + x2) / 2);
      return [[x1, y1], [mx, y1], [mx, y2], [x2, y2]];
    }
  };
})(window);
