"""Pieces of the hostmount benchmark; bench/run puts them together."""
