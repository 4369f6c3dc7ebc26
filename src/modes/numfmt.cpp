// Fixed-format numbers (placeholder until the module is written).
