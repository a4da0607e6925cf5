"""Renders labelled guitar audio datasets through dunmere-render on a Dask cluster."""
