import QtQuick 2.15

// The calls a fake received, in order, so tests can check which came and in what sequence.
QtObject {
    id: root

    // [{ name, args }], oldest first.
    property var log: []

    function record(name, args) {
        root.log = root.log.concat([{ name: name, args: Array.prototype.slice.call(args || []) }]);
    }
    function count(name) {
        return root.log.filter(function (call) { return call.name === name; }).length;
    }
    // The arguments of the latest call of that name, or undefined.
    function lastArgs(name) {
        for (let i = root.log.length - 1; i >= 0; --i) {
            if (root.log[i].name === name)
                return root.log[i].args;
        }
        return undefined;
    }
    function names() {
        return root.log.map(function (call) { return call.name; });
    }
    function clearLog() {
        root.log = [];
    }
}
