#pragma once

struct DepthGrid;
class QueryDebugSink;
struct QueryFrustum;

// What a query did, drawn through the caller's sink.
void DrawFrustum(QueryDebugSink& sink, const QueryFrustum& frustum);
// The depth grid as a surface of quads (runs of equal values along strips of
// two rows) with walls on the raster's border.
void DrawDepthGrid(QueryDebugSink& sink, const QueryFrustum& frustum, const DepthGrid& grid);
