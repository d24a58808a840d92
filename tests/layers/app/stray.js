// A module nobody placed in a layer.
