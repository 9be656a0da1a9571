"""Small fixed-size vectors, quaternions and matrices, one class per module.

Each instance holds a method-table pointer followed by its components, so
compiled modules can hand the components' address straight to native code.
"""
