"""The metaclass of the registry and of every service front."""


class Metasingleton(type):
    """Calling a class made by this metaclass returns its one instance.

    The first call builds the instance by the ordinary construction;
    ``cls._deleteInstance(cls)`` forgets it, so that the next call builds a
    new one.
    """

    _instances = {}

    def __call__(cls, *args, **kwargs):
        try:
            return Metasingleton._instances[cls]
        except KeyError:
            pass
        instance = super().__call__(*args, **kwargs)
        Metasingleton._instances[cls] = instance
        return instance

    @staticmethod
    def _deleteInstance(cls):
        Metasingleton._instances.pop(cls, None)
