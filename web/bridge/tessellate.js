// tessellate(contours: [[{x, y}]], windingRule = 'nonzero') -> {triangles: Uint32Array, added: [{x, y}]}
//
// The caps of the 3D text triangulated as the native text mesh has GLU's tessellator do it:
// the normal fixed at +z, separate triangles only, and where contours cross, new points. The
// points are numbered contour after contour in the order given, the added points after them in
// the order the tessellator made them; `triangles` holds three of those numbers per triangle.
// The winding rule is one of 'odd', 'nonzero' (TrueType's fill), 'positive', 'negative',
// 'abs_geq_two'. Synchronous; throws an Error when the tessellator reports one.
//
// libtess is the GLU tessellator's algorithm ported to JavaScript, so the triangles are GLU's.
// One difference is mended here: GLU keeps the weights that place a crossing on its two edges
// in single precision (GLfloat) and computes the crossing's point from the rounded weights,
// where libtess keeps doubles; the point is then off by up to about 1e-7 of the glyph's size,
// and later steps of the sweep that compare it could decide otherwise. The readable build of
// libtess is taken because its internal functions keep their names and can be replaced.
import libtess from 'libtess/libtess.cat.js';

libtess.sweep.vertexWeights_ = function vertexWeights(isect, org, dst, weights, weightIndex) {
    const t1 = libtess.geom.vertL1dist(org, isect);
    const t2 = libtess.geom.vertL1dist(dst, isect);
    const w0 = (weights[weightIndex] = Math.fround((0.5 * t2) / (t1 + t2)));
    const w1 = (weights[weightIndex + 1] = Math.fround((0.5 * t1) / (t1 + t2)));
    for (let k = 0; k < 3; ++k) isect.coords[k] += w0 * org.coords[k] + w1 * dst.coords[k];
};

const WindingRules = {
    odd: libtess.windingRule.GLU_TESS_WINDING_ODD,
    nonzero: libtess.windingRule.GLU_TESS_WINDING_NONZERO,
    positive: libtess.windingRule.GLU_TESS_WINDING_POSITIVE,
    negative: libtess.windingRule.GLU_TESS_WINDING_NEGATIVE,
    abs_geq_two: libtess.windingRule.GLU_TESS_WINDING_ABS_GEQ_TWO,
};

export function tessellate(contours, windingRule = 'nonzero') {
    const rule = WindingRules[windingRule];
    if (rule === undefined) throw new Error(`unknown winding rule "${windingRule}"`);
    const triangles = [];
    const added = [];
    let pointCount = 0;
    let failure = null;

    const tess = new libtess.GluTesselator();
    const { gluEnum } = libtess;
    tess.gluTessCallback(gluEnum.GLU_TESS_VERTEX_DATA, (index) => triangles.push(index));
    tess.gluTessCallback(gluEnum.GLU_TESS_COMBINE, (coords) => {
        added.push({ x: coords[0], y: coords[1] });
        return pointCount++;
    });
    tess.gluTessCallback(gluEnum.GLU_TESS_EDGE_FLAG, () => {});
    tess.gluTessCallback(gluEnum.GLU_TESS_ERROR, (errno) => {
        failure ??= new Error(`the tessellator failed (error ${errno})`);
    });
    tess.gluTessProperty(gluEnum.GLU_TESS_WINDING_RULE, rule);
    tess.gluTessNormal(0, 0, 1);
    tess.gluTessBeginPolygon(null);
    for (const contour of contours) {
        tess.gluTessBeginContour();
        for (const point of contour) tess.gluTessVertex([point.x, point.y, 0], pointCount++);
        tess.gluTessEndContour();
    }
    tess.gluTessEndPolygon();
    tess.gluDeleteTess();
    if (failure) throw failure;
    if (triangles.length % 3 !== 0) throw new Error('the tessellator gave a partial triangle');
    return { triangles: Uint32Array.from(triangles), added };
}
